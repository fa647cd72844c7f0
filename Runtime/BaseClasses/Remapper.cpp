// Assignment and reverse lookup of file-object instance IDs, with the preallocated range of a whole-file load.
#include "Runtime/BaseClasses/Remapper.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Both maps' nodes hold the same 12 bytes of (identifier, ID) or (ID, identifier) after a tree node's colour and
// three links. A larger node would simply bypass the pool.
constexpr int kRemapperNodeSize =
    int(4 * sizeof(void*) + sizeof(std::pair<const int32_t, SerializedObjectIdentifier>) + 7) & ~7;
} // namespace

Remapper::Remapper()
    : m_Pool(false, "Remapper pool", kRemapperNodeSize, 16384, kMemSerializationId)
    , m_SerializedObjectToInstanceID(std::less<SerializedObjectIdentifier>(),
                                     SerializedObjectToInstanceIDMap::allocator_type(&m_Pool))
    , m_InstanceIDToSerializedObject(std::less<int32_t>(), InstanceIDToSerializedObjectMap::allocator_type(&m_Pool))
{
}

Remapper::~Remapper() {}

int Remapper::SerializedObjectToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (identifier.serializedFileIndex == m_PreallocatedFileIndex)
    {
        // Path IDs outside the reserved span would land on IDs handed out to other objects: those are named
        // through the maps instead.
        const int64_t id = int64_t(m_FirstPreallocated) + 2 * int64_t(identifier.localIdentifierInFile);
        if (identifier.localIdentifierInFile >= 0 && id <= m_LastPreallocated)
            return int(id);
    }
    auto found = m_SerializedObjectToInstanceID.find(identifier);
    if (found != m_SerializedObjectToInstanceID.end())
        return found->second;

    // The counter only grows; running out of positive even IDs must not wrap into the runtime range.
    if (m_HighestInstanceID > INT32_MAX - 2)
    {
        ErrorString("No instance IDs are left for objects in files");
        return 0;
    }
    const int32_t id = m_HighestInstanceID + 2;
    m_HighestInstanceID = id;
    m_SerializedObjectToInstanceID[identifier] = id;
    m_InstanceIDToSerializedObject[id] = identifier;
    return id;
}

bool Remapper::InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        identifier = SerializedObjectIdentifier(m_PreallocatedFileIndex, (instanceID - m_FirstPreallocated) / 2);
        return true;
    }
    auto found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
    {
        identifier = SerializedObjectIdentifier(-1, 0);
        return false;
    }
    identifier = found->second;
    return true;
}

bool Remapper::IsInstanceIDKnown(int instanceID) const
{
    return IsInPreallocatedRange(instanceID) || m_InstanceIDToSerializedObject.count(instanceID) != 0;
}

void Remapper::RemoveInstanceID(int instanceID)
{
    auto found = m_InstanceIDToSerializedObject.find(instanceID);
    if (found == m_InstanceIDToSerializedObject.end())
        return;
    m_SerializedObjectToInstanceID.erase(found->second);
    m_InstanceIDToSerializedObject.erase(found);
}

void Remapper::PreallocateRange(int serializedFileIndex, int highestPathID)
{
    // A negative or huge path ID from a damaged file must not wrap the counter.
    if (highestPathID < 0 || int64_t(m_HighestInstanceID) + 2 + 2 * int64_t(highestPathID) > INT32_MAX)
    {
        ErrorString(FormatString("Cannot reserve instance IDs for %d objects", highestPathID));
        return;
    }
    m_FirstPreallocated = m_HighestInstanceID + 2;
    m_LastPreallocated = m_FirstPreallocated + 2 * highestPathID;
    m_HighestInstanceID = m_LastPreallocated;
    m_PreallocatedFileIndex = serializedFileIndex;
}

void Remapper::ClearPreallocatedRange()
{
    m_FirstPreallocated = 0;
    m_LastPreallocated = 0;
    m_PreallocatedFileIndex = -1;
}

void Remapper::RaiseFileIDsTo10000()
{
    if (m_HighestInstanceID < kFileInstanceIDAfterStartup)
        m_HighestInstanceID = kFileInstanceIDAfterStartup;
}
