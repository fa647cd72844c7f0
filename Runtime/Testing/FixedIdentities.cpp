// A fixed table of file identities standing in for the persistent manager.
#include "Runtime/Testing/FixedIdentities.h"

// A second Add for the same instance ID replaces its pair; two instance IDs may hold the same
// pair.
void FixedIdentities::Add(int instanceID, int32_t fileID, int32_t pathID)
{
    LocalSerializedObjectIdentifier identifier;
    identifier.localSerializedFileIndex = fileID;
    identifier.localIdentifierInFile = pathID;
    identities[instanceID] = identifier;
}

LocalSerializedObjectIdentifier FixedIdentities::InstanceIDToLocalIdentifierInFile(int instanceID)
{
    auto it = identities.find(instanceID);
    // An unknown instance ID gives a default-constructed identifier.
    return it != identities.end() ? it->second : LocalSerializedObjectIdentifier();
}

int FixedIdentities::LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier)
{
    if (identifier.localIdentifierInFile == 0)
        return 0;
    // A linear scan in ascending instance-ID order, so when two instance IDs share a pair the
    // smaller one is returned.
    for (const auto& entry : identities)
    {
        if (entry.second.localSerializedFileIndex == identifier.localSerializedFileIndex &&
            entry.second.localIdentifierInFile == identifier.localIdentifierInFile)
            return entry.first;
    }
    return 0;
}
