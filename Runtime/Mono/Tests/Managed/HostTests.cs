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

        public struct Vector3Test
        {
            public float x, y, z;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Scale(ref Vector3Test value, float factor);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Shout(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DoubleAll(int[] values);

        // The three conventions at once: "x y z|text!|a b c".
        public static string Conventions()
        {
            Vector3Test v = new Vector3Test { x = 1, y = 2, z = 3 };
            Scale(ref v, 2.0f);
            int[] values = { 1, 2, 3 };
            DoubleAll(values);
            return v.x + " " + v.y + " " + v.z + "|" + Shout("text") + "|" + Shout(null) + "|" + values[0] + " " +
                   values[1] + " " + values[2];
        }

        // The name through the engine, or "Type:Message" of what it raised.
        public static string NameOf(CorvaneEngine.Object o)
        {
            try
            {
                return o.name;
            }
            catch (Exception e)
            {
                return e.GetType().FullName + ":" + e.Message;
            }
        }

        public static string Rename(CorvaneEngine.Object o, string name)
        {
            o.name = name;
            return o.ToString();
        }

        // Calls an internal call no unit registers yet, uncaught.
        public static void CallAwaiting()
        {
            CorvaneEngine.Object.DontDestroyOnLoad(null);
        }

        public static string CatchAwaiting()
        {
            try
            {
                CorvaneEngine.Object.DontDestroyOnLoad(null);
            }
            catch (Exception e)
            {
                return e.GetType().FullName;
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

namespace CorvaneHostTests
{
    // Exceptions that are awkward to report: no message, a message that throws, a huge one, one thrown while a type
    // is initialised.
    public class NullMessageException : Exception
    {
        public override string Message
        {
            get { return null; }
        }

        public override string StackTrace
        {
            get { return null; }
        }
    }

    public class ThrowingMessageException : Exception
    {
        public override string Message
        {
            get { throw new InvalidOperationException("the message getter threw"); }
        }
    }

    public static class BrokenType
    {
        public static int value;

        static BrokenType()
        {
            throw new InvalidOperationException("thrown by a static constructor");
        }
    }

    public static class Awkward
    {
        public static void ThrowNullMessage()
        {
            throw new NullMessageException();
        }

        public static void ThrowThrowingMessage()
        {
            throw new ThrowingMessageException();
        }

        public static void ThrowHuge()
        {
            throw new InvalidOperationException("huge " + new string('x', 20000) + " end");
        }

        public static void TouchBrokenType()
        {
            BrokenType.value++;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Reenter(string methodName, int depth);

        // Called by the engine from inside Reenter: goes back into the engine until the depth runs out, allocating
        // on each level so that collections happen while engine frames hold managed objects.
        public static string Nested(int depth)
        {
            string text = new string('n', 100) + depth;
            if (depth == 0)
                return "bottom";
            return Reenter("Nested", depth - 1) + "<" + depth + text.Substring(100);
        }

        public static string NestedThrows(int depth)
        {
            if (depth == 0)
                throw new InvalidOperationException("thrown at the bottom");
            return Reenter("NestedThrows", depth - 1);
        }
    }
}

namespace CorvaneHostTests
{
    // Receivers of the engine's invocations. Methods marked not to be inlined, and large ones, are called through
    // their direct entry.
    public class Receiver
    {
        public int ticks;
        public string last = "";

        [MethodImpl(MethodImplOptions.NoInlining)]
        public void Tick()
        {
            ticks++;
        }

        // MoveNext of a coroutine: true for three calls, then false.
        [MethodImpl(MethodImplOptions.NoInlining)]
        public bool Next()
        {
            ticks++;
            return ticks <= 3;
        }

        public bool NextThrows()
        {
            throw new InvalidOperationException("thrown by MoveNext");
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public string Name()
        {
            return "receiver " + ticks;
        }

        public int Twice()
        {
            return ticks * 2;
        }

        // Small enough for the runtime to inline into a caller.
        public void Fail()
        {
            throw new InvalidOperationException("thrown by an instance method");
        }

        // Too large to inline.
        public void FailAfterWork()
        {
            ticks += 1;
            last = "working " + ticks;
            if (ticks > 0)
                throw new InvalidOperationException("thrown after some work");
            ticks -= 1;
        }

        public void Take(bool flag, int number, float value, string text)
        {
            last = flag + " " + number + " " + value.ToString(System.Globalization.CultureInfo.InvariantCulture) + " " +
                   (text ?? "null");
        }

        public static string Describe(Receiver receiver)
        {
            return receiver == null ? "null" : receiver.GetType().Name;
        }

        public static string Both(Receiver receiver, IComparable comparable)
        {
            return Describe(receiver) + " " + comparable;
        }

        public static int Add(int a, int b)
        {
            return a + b;
        }

        public static void Count()
        {
            Calls.counter++;
        }
    }

    public class DerivedReceiver : Receiver
    {
    }
}

namespace System
{
    // A class of the core library's name, for the lookups that must answer the core library's class first.
    public class Version
    {
    }
}
