// A persistent-object source that knows a fixed table of instance ID <-> (file ID, path ID), standing in for the
// persistent manager where a test only needs references translated.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/BaseClasses/PersistentObjectSource.h"

class FixedIdentities : public PersistentObjectSource
{
public:
    std::map<int, LocalSerializedObjectIdentifier> identities;

    void Add(int instanceID, int32_t fileID, int32_t pathID);
    Object* LoadFromFile(int) override { return nullptr; }
    Object* ReadObjectOnLoadingThread(int) override { return nullptr; }
    bool IsObjectAvailable(int) override { return false; }
    void DetachObjectFromFile(int, int) override {}
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifierInFile(int instanceID) override;
    // Path ID 0 is the null reference; an identifier not in the table is 0 as well.
    int LocalIdentifierInFileToInstanceID(const LocalSerializedObjectIdentifier& identifier) override;
};
