// Reports exceptions that escape managed threads through the engine's log.
using System;

namespace CorvaneEngine
{
    static class UnhandledExceptionHandler
    {
        static bool registered;

        // Called by the engine after the engine assembly is loaded; registers once.
        static void RegisterUECatcher()
        {
            if (registered)
                return;
            registered = true;
            AppDomain.CurrentDomain.UnhandledException += HandleUnhandledException;
        }

        static void HandleUnhandledException(object sender, UnhandledExceptionEventArgs args)
        {
            Exception exception = args.ExceptionObject as Exception;
            if (exception != null)
                Console.WriteLine("Unhandled Exception: " + exception.ToString());
        }
    }
}
