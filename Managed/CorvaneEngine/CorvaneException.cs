// The engine API's own exception, raised into scripts by the engine's checks.
using System;

namespace CorvaneEngine
{
    [Serializable]
    public class CorvaneException : Exception
    {
        public CorvaneException() : base("A Corvane exception occurred") { }
        public CorvaneException(string message) : base(message) { }
        public CorvaneException(string message, Exception inner) : base(message, inner) { }
    }
}
