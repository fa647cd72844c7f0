// The managed side of every engine object: the instance ID of the engine object it wraps and the engine's cached
// native pointer. The host finds both fields by name at start-up and refuses to run when they are missing.
using System;
using System.Runtime.CompilerServices;

namespace CorvaneEngine
{
    public class Object
    {
        // Both fields are written by the engine only.
#pragma warning disable 649
        // First instance field: the engine instance ID (0 for an object that wraps nothing).
        private int m_InstanceID;
        // The native object, set by the host when it binds the wrapper; IntPtr.Zero once the object is gone.
        private IntPtr m_CachedPtr;
#pragma warning restore 649

        // The engine object's name.
        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // "name (CorvaneEngine.Class)", or "null" once the engine object is gone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern override string ToString();

        // Destroys the object after the delay (seconds), at the end of the frame at the earliest.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        // Keeps the object when a new level is loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public override bool Equals(object other)
        {
            Object o = other as Object;
            return o != null && o.m_InstanceID == m_InstanceID;
        }

        // True while the engine object still exists (the host clears the pointer when it is destroyed).
        public static implicit operator bool(Object exists)
        {
            return !ReferenceEquals(exists, null) && exists.m_CachedPtr != IntPtr.Zero;
        }
    }
}
