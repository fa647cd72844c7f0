// Out-of-line parts of the binary read visitor: counted runs, array counts, streamed resources.
#include "Runtime/Serialize/BinaryReadTransfer.h"

void BinaryReadTransfer::TransferTypelessDataHeader(uint32_t& byteCount)
{
    m_Cache.Read(byteCount);
    // A count the source cannot hold is damage: report it here, before anyone allocates that much. (With an active
    // resource image the bytes live in the image, not inline.)
    if (m_Cache.GetActiveResourceImage() == kResourceImageInactive &&
        !m_Cache.OutOfBoundsCheck(m_Cache.GetPosition(), byteCount))
        byteCount = 0;
}

void BinaryReadTransfer::TransferTypelessData(uint32_t byteCount, void* data, int)
{
    if (byteCount == 0)
        return;
    if (data != nullptr)
        m_Cache.ReadDirect(data, byteCount);
    else
        m_Cache.Skip(byteCount);
    m_Cache.Align4();
}

void BinaryReadTransfer::TransferStreamedResource(StreamedResource& record)
{
    uint32_t size = 0;
    uint32_t offset = 0;
    m_Cache.Read(size);
    m_Cache.Read(offset);
    m_Cache.GetStreamedResource(offset, size, record);
    m_Cache.SetActiveResourceImage(kResourceImageInactive);
}

bool BinaryReadTransfer::CheckArrayBytes(int32_t count, size_t elementSize)
{
    const size_t position = m_Cache.GetPosition();
    if (count < 0)
        return m_Cache.OutOfBoundsCheck(position, static_cast<uint32_t>(count));
    if (elementSize == 0)
        return !m_Cache.IsOutOfBounds();
    return m_Cache.OutOfBoundsCheck(position, static_cast<size_t>(count) * elementSize);
}
