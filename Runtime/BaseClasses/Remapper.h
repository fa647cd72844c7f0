// The one table between objects named on disk (file index, path ID) and instance IDs. File objects get positive
// even IDs, assigned once and never reused while the remapper lives, so a reference resolves before, during or
// after its object loads. Owned by the persistent manager and used only under its main lock.
#pragma once

#include <cstdint>
#include <cstddef>
#include <map>

#include "Runtime/BaseClasses/SerializedObjectIdentifier.h"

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
    std::map<SerializedObjectIdentifier, int32_t> m_SerializedObjectToInstanceID;
    std::map<int32_t, SerializedObjectIdentifier> m_InstanceIDToSerializedObject;
    int32_t m_HighestInstanceID = 0;
    int32_t m_FirstPreallocated = 0;
    int32_t m_LastPreallocated = 0;
    int32_t m_PreallocatedFileIndex = -1;
};
