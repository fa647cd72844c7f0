// Serialized form of a cached object reference: the same "PPtr<ClassName>" pair (m_FileID, m_PathID) as a PPtr.
// Reading and remapping store the instance ID with bit 0 set, so the target is looked up on first use.
#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

template<class T>
struct SerializeTraits<CachedPtr<T>>
{
    static const char* GetTypeString(const void* = nullptr) { return PPtr<T>::GetTypeString(); }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    static void Transfer(CachedPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};
