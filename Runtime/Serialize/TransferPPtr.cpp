// How the binary visitors turn references into bytes and back: instance IDs in memory, (file ID, path ID) pairs in
// files, both through the object core.
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"

void BinaryWriteTransfer::WritePPtr(int32_t instanceID)
{
    if (NeedsInstanceIDRemapping())
    {
        LocalSerializedObjectIdentifier identifier;
        InstanceIDToFileAndLocalID(instanceID, identifier);
        m_Cache.Write(identifier.localSerializedFileIndex);
        m_Cache.Write(identifier.localIdentifierInFile);
    }
    else
    {
        m_Cache.Write(instanceID);
        m_Cache.Write(int32_t(0));
    }
}

int32_t BinaryReadTransfer::ReadPPtr()
{
    LocalSerializedObjectIdentifier identifier;
    m_Cache.Read(identifier.localSerializedFileIndex);
    m_Cache.Read(identifier.localIdentifierInFile);
    if (!NeedsInstanceIDRemapping())
        return identifier.localSerializedFileIndex;
    int instanceID = 0;
    FileAndLocalIDToInstanceID(identifier, instanceID);
    return instanceID;
}
