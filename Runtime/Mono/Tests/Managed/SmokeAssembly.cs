// Managed half of the embedding smoke test: calls back into the host and raises an exception for it to read.
using System;
using System.Runtime.CompilerServices;

namespace CorvaneSmoke
{
    public struct Vector3
    {
        public float x, y, z;
        public Vector3(float x, float y, float z) { this.x = x; this.y = y; this.z = z; }
        public static Vector3 operator +(Vector3 a, Vector3 b) { return new Vector3(a.x + b.x, a.y + b.y, a.z + b.z); }
        public static Vector3 Scale(Vector3 a, float s) { return new Vector3(a.x * s, a.y * s, a.z * s); }
    }

    public static class Host
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void INTERNAL_CALL_Transform(ref Vector3 value);

        // Adds one to each component in managed code, lets the host double them, and returns the sum.
        public static float RoundTrip(float x, float y, float z)
        {
            Vector3 v = new Vector3(x, y, z) + new Vector3(1, 1, 1);
            INTERNAL_CALL_Transform(ref v);
            return v.x + v.y + v.z;
        }

        public static void Fail(string message)
        {
            throw new InvalidOperationException(message);
        }

        // With double-precision intermediates the sum keeps the added one; in single precision it is lost.
        public static float PrecisionProbe(float big, float small)
        {
            return (big + small) - big;
        }
    }
}
