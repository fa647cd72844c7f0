// The remap visitor's meta-flag stack.
#include "Runtime/Serialize/RemapPPtrTransfer.h"

RemapPPtrTransfer::RemapPPtrTransfer(uint32_t options, bool readPPtrs) : TransferBase(options), m_ReadPPtrs(readPPtrs)
{
    m_MetaMaskStack.reserve(4);
    m_MetaMaskStack.push_back(0);
}

void RemapPPtrTransfer::PushMetaFlag(TransferMetaFlags flags)
{
    m_MetaMaskStack.push_back(m_CachedMetaMaskStackTop | flags);
    m_CachedMetaMaskStackTop = m_MetaMaskStack.back();
}

void RemapPPtrTransfer::PopMetaFlag()
{
    // The bottom entry stays: an unmatched pop must not leave the visitor without current flags.
    if (m_MetaMaskStack.size() > 1)
        m_MetaMaskStack.pop_back();
    m_CachedMetaMaskStackTop = m_MetaMaskStack.back();
}
