// Object references in memory. PPtr<T> is a typed instance ID (in files the pair "m_FileID", "m_PathID");
// CachedPtr<T> is one word that holds the resolved pointer, or the instance ID with bit 0 set until first use.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "Runtime/BaseClasses/Object.h"

// Resolves an instance ID and checks that the object is of the expected class: a reference read from a file may
// name an object of another class, and a blind cast would hand out a pointer of the wrong type.
template<class T>
inline T* InstanceIDToObjectOfClass(int instanceID)
{
    Object* object = InstanceIDToObject(instanceID);
    if (object == nullptr)
        return nullptr;
    if (T::GetClassIDStatic() != ClassID(Object) && !object->IsDerivedFrom(T::GetClassIDStatic()))
        return nullptr;
    return static_cast<T*>(object);
}

template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    template<class U>
    PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID())
    {
        static_assert(std::is_base_of_v<T, U>, "a reference converts only to a reference of a base class");
    }

    static PPtr FromInstanceID(int instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }
    // For the transfer visitors, which read and remap the ID in place.
    int32_t& GetInstanceIDRef() { return m_InstanceID; }

    // Resolves through InstanceIDToObject (loading when needed); null for 0, an unknown ID or an object of
    // another class.
    T* Dereference() const { return InstanceIDToObjectOfClass<T>(m_InstanceID); }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    // Whether the reference names a loaded object or one that can be loaded.
    bool IsValid() const { return m_InstanceID != 0 && IsInstanceIDLoadedOrLoadable(m_InstanceID); }
    bool IsNull() const { return m_InstanceID == 0; }

    bool operator==(const PPtr& o) const { return m_InstanceID == o.m_InstanceID; }
    bool operator!=(const PPtr& o) const { return m_InstanceID != o.m_InstanceID; }
    bool operator<(const PPtr& o) const { return m_InstanceID < o.m_InstanceID; }

    // Type name in type trees: "PPtr<ClassName>".
    static const char* GetTypeString()
    {
        static const std::string name = std::string("PPtr<") + T::GetClassStringStatic() + ">";
        return name.c_str();
    }

private:
    int32_t m_InstanceID;
};

template<class T>
class CachedPtr
{
public:
    CachedPtr() : m_Word(0) {}
    CachedPtr(T* object) : m_Word(reinterpret_cast<uintptr_t>(object)) {}

    // Resolves an unresolved ID once and keeps the pointer; 0 and 1 give null.
    T* Get() const
    {
        if (m_Word & 1)
        {
            int instanceID = int(int32_t(uint32_t(m_Word & ~uintptr_t(1))));
            m_Word = reinterpret_cast<uintptr_t>(InstanceIDToObjectOfClass<T>(instanceID));
        }
        return reinterpret_cast<T*>(m_Word);
    }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }

    void Set(T* object) { m_Word = reinterpret_cast<uintptr_t>(object); }
    // Stores an instance ID to be resolved on first use (binary reading, remapping write-back).
    void SetInstanceID(int instanceID) { m_Word = uintptr_t(uint32_t(instanceID)) | 1; }
    // The instance ID, from the pointer or from the unresolved word; resolves nothing.
    int GetInstanceID() const
    {
        if (m_Word & 1)
            return int(int32_t(uint32_t(m_Word & ~uintptr_t(1))));
        T* object = reinterpret_cast<T*>(m_Word);
        return object ? object->GetInstanceID() : 0;
    }
    bool IsResolved() const { return (m_Word & 1) == 0; }
    uintptr_t GetRawWord() const { return m_Word; }

private:
    mutable uintptr_t m_Word;
};
