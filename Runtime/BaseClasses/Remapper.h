// The one table between objects named on disk (file index, path ID) and instance IDs. File objects get positive
// even IDs, assigned once and never reused while the remapper lives, so a reference resolves before, during or
// after its object loads. Owned by the persistent manager and used only under its main lock.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>

#include "Runtime/BaseClasses/SerializedObjectIdentifier.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/MemoryPool.h"

// Takes single map nodes from the remapper's pool; anything larger goes to the label allocator.
template<class T>
struct RemapperNodeAllocator
{
    typedef T value_type;
    template<class U>
    struct rebind
    {
        typedef RemapperNodeAllocator<U> other;
    };

    explicit RemapperNodeAllocator(MemoryPool* pool) : m_Pool(pool) {}
    template<class U>
    RemapperNodeAllocator(const RemapperNodeAllocator<U>& other) : m_Pool(other.m_Pool) {}

    T* allocate(size_t count)
    {
        if (count * sizeof(T) <= size_t(m_Pool->GetBlockSize()))
            return static_cast<T*>(m_Pool->Allocate(count * sizeof(T)));
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), kMemSerializationId, 16, "", __LINE__));
    }
    void deallocate(T* block, size_t count)
    {
        if (count * sizeof(T) <= size_t(m_Pool->GetBlockSize()))
            m_Pool->Deallocate(block);
        else
            FreeWithLabel(block, kMemSerializationId);
    }
    template<class U>
    bool operator==(const RemapperNodeAllocator<U>& other) const { return m_Pool == other.m_Pool; }
    template<class U>
    bool operator!=(const RemapperNodeAllocator<U>& other) const { return m_Pool != other.m_Pool; }

    MemoryPool* m_Pool;
};

class Remapper
{
public:
    Remapper();
    ~Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // The instance ID of the object, creating one when it is new; 0 for file index -1. Inside a preallocated range
    // the ID is computed, with no map entry.
    int SerializedObjectToInstanceID(const SerializedObjectIdentifier& identifier);
    // True with the identifier when known; false with (-1, 0) otherwise.
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier) const;
    // Removes the ID and its identifier from both maps; nothing when unknown.
    void RemoveInstanceID(int instanceID);
    bool IsInstanceIDKnown(int instanceID) const;

    // Reserves first = highest + 2 .. first + 2 * highestPathID for one whole-file load of the file.
    void PreallocateRange(int serializedFileIndex, int highestPathID);
    void ClearPreallocatedRange();
    bool IsInPreallocatedRange(int instanceID) const
    {
        return m_PreallocatedFileIndex != -1 && instanceID >= m_FirstPreallocated && instanceID <= m_LastPreallocated;
    }

    // The file counter continues from at least 10000 once the global managers are loaded.
    void RaiseFileIDsTo10000();

    int GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappedCount() const { return m_InstanceIDToSerializedObject.size(); }

private:
    typedef std::map<SerializedObjectIdentifier, int32_t, std::less<SerializedObjectIdentifier>,
                     RemapperNodeAllocator<std::pair<const SerializedObjectIdentifier, int32_t>>>
        SerializedObjectToInstanceIDMap;
    typedef std::map<int32_t, SerializedObjectIdentifier, std::less<int32_t>,
                     RemapperNodeAllocator<std::pair<const int32_t, SerializedObjectIdentifier>>>
        InstanceIDToSerializedObjectMap;

    // Declared first: the maps take their nodes from it and are destroyed before it.
    MemoryPool m_Pool;
    SerializedObjectToInstanceIDMap m_SerializedObjectToInstanceID;
    InstanceIDToSerializedObjectMap m_InstanceIDToSerializedObject;
    int32_t m_HighestInstanceID = 0;
    int32_t m_FirstPreallocated = 0;
    int32_t m_LastPreallocated = 0;
    int32_t m_PreallocatedFileIndex = -1;
};
