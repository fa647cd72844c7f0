// Managed half of the engine's exception reports: renders an exception's message and stack trace, one frame a line
// as "Class:Method(Arguments) (at file:line)", which the host parses for the file and line of the throwing frame.
using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace CorvaneEngine
{
    public static class StackTraceUtility
    {
        static string projectFolder = "";

        // Called by the engine after each assembly load with its data folder and a trailing '/'.
        static void SetProjectFolder(string folder)
        {
            projectFolder = folder ?? "";
        }

        // The stack of the caller, without this frame.
        public static string ExtractStackTrace()
        {
            return ExtractFormattedStackTrace(new StackTrace(1, true));
        }

        // The exception's "Type: message" (inner exceptions after it) and the stack of the innermost one first.
        static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with a non-exception object");
            StringBuilder trace = new StringBuilder();
            message = "";
            for (Exception current = exception; current != null; current = current.InnerException)
            {
                string text = current.GetType().Name;
                if (!string.IsNullOrEmpty(current.Message))
                    text += ": " + current.Message;
                message = message.Length == 0 ? text : message + " ---> " + text;
                StackTrace frames = new StackTrace(current, true);
                trace.Insert(0, ExtractFormattedStackTrace(frames));
                if (current.InnerException != null)
                    trace.Insert(0, "Rethrow as " + current.GetType().Name + ": " + current.Message + "\n");
            }
            stackTrace = trace.ToString();
        }

        // Leaves the text as it is: the frames are already in the engine's format.
        static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            return oldString ?? "";
        }

        static string ExtractFormattedStackTrace(StackTrace stackTrace)
        {
            StringBuilder text = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type type = method.DeclaringType;
                if (type == null)
                    continue;
                if (type.Namespace != null && type.Namespace.Length != 0)
                    text.Append(type.Namespace).Append('.');
                text.Append(type.Name).Append(':').Append(method.Name).Append('(');
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p > 0)
                        text.Append(", ");
                    text.Append(parameters[p].ParameterType.Name);
                }
                text.Append(')');
                string file = frame.GetFileName();
                if (file != null)
                {
                    file = file.Replace('\\', '/');
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder))
                        file = file.Substring(projectFolder.Length);
                    text.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                text.Append('\n');
            }
            return text.ToString();
        }
    }
}
