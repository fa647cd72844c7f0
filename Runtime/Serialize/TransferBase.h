// What every transfer visitor shares: the options word and the questions Transfer routines ask of it.
#pragma once

#include <cstdint>

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

namespace kinetra
{
namespace memory
{
class Allocator;
}
} // namespace kinetra

class TransferBase
{
public:
    explicit TransferBase(uint32_t options = 0) : m_Flags(options) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t options) { m_Flags = options; }
    bool HasOption(uint32_t option) const { return (m_Flags & option) != 0; }
    // References go to and from files as (m_FileID, m_PathID).
    bool NeedsInstanceIDRemapping() const { return HasOption(kTransferFileReferences); }
    bool IsSkippingHierarchyLinks() const { return HasOption(kTransferNoHierarchyLinks); }
    bool IsOnLoadingThread() const { return HasOption(kTransferOnLoadingThread); }

    // What a visitor does; Transfer routines branch on these at compile time.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsTypeTreeTransfer() { return false; }

    // Only the type-tree visitor records versions and alignment; the binary visitors pad or skip.
    void SetVersion(int) {}

protected:
    uint32_t m_Flags;
};
