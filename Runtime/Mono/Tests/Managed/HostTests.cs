// Managed half of the scripting host's tests: methods the engine calls that throw, an oracle for the file and line
// of a throwing frame, and calls into internal calls that raise.
using System;
using System.Diagnostics;
using System.Runtime.CompilerServices;

namespace CorvaneHostTests
{
    public static class Calls
    {
        public static int counter;

        public static void Count()
        {
            counter++;
        }

        // Not inlined, so that the throwing frame is this method's in every stack trace.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public static void Throw()
        {
            throw new InvalidOperationException("thrown by a script");
        }

        // "file:line" of the frame that throws in Throw, as the runtime's own stack trace reports it.
        public static string ThrowingFrame()
        {
            try
            {
                Throw();
            }
            catch (Exception e)
            {
                StackFrame frame = new StackTrace(e, true).GetFrame(0);
                return frame.GetFileName() + ":" + frame.GetFileLineNumber();
            }
            return "";
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseWithLockHeld();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseCorvane(string text);

        // What a script sees when the internal call raises: "Type:Message", or "returned" when nothing was raised.
        public static string CallRaiseWithLockHeld()
        {
            try
            {
                RaiseWithLockHeld();
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ":" + e.Message;
            }
            return "returned";
        }

        public static string CallRaiseCorvane(string text)
        {
            try
            {
                RaiseCorvane(text);
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ":" + e.Message;
            }
            return "returned";
        }
    }
}

namespace System
{
    // A class of the core library's name, for the lookups that must answer the core library's class first.
    public class Version
    {
    }
}
