// The binary read visitor: reads every field in Transfer order from a CachedStreamReader. Damaged data never
// makes it read outside its source or allocate beyond what the source could hold: the stream reports the first
// overrun and everything after it reads as zeros.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/TransferBase.h"

class BinaryReadTransfer : public TransferBase
{
public:
    // The caller starts the reader on a source: transfer.GetCachedReader().InitRead(source, start, size).
    explicit BinaryReadTransfer(uint32_t options = 0) : TransferBase(options) {}

    static constexpr bool IsReading() { return true; }

    CachedStreamReader& GetCachedReader() { return m_Cache; }

    // The animator's assets read their blobs into their own allocator.
    void SetAllocator(kinetra::memory::Allocator* allocator) { m_Allocator = allocator; }
    kinetra::memory::Allocator* GetAllocator() const { return m_Allocator; }

    // The next array or string is taken from this resource image as (count, byte offset) instead of inline bytes.
    void SetActiveResourceImage(ActiveResourceImage image) { m_Cache.SetActiveResourceImage(image); }

    template<class T>
    void Transfer(T& data, const char*, TransferMetaFlags = kMetaNone)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template<class T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags = kMetaNone)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte = 0;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
        }
    }

    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags = kMetaNone)
    {
        typedef typename T::value_type Element;
        if constexpr (CanTransferArrayAsBytes<T>())
        {
            if (m_Cache.GetActiveResourceImage() != kResourceImageInactive)
            {
                ReadArrayFromResourceImage(data);
                return;
            }
            int32_t count = 0;
            m_Cache.Read(count);
            if (!CheckArrayBytes(count, sizeof(Element)))
            {
                data.clear();
                return;
            }
            ResizeForRead(data, static_cast<size_t>(count));
            if (count != 0)
                m_Cache.ReadDirect(data.data(), static_cast<size_t>(count) * sizeof(Element));
        }
        else
        {
            m_Cache.SetActiveResourceImage(kResourceImageInactive);
            int32_t count = 0;
            m_Cache.Read(count);
            data.clear();
            if (!CheckArrayBytes(count, 0))
                return;
            // Grown one element at a time so that a damaged count cannot allocate more than the data holds.
            for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
            {
                data.emplace_back();
                Transfer(data.back(), "data");
            }
        }
    }
    // A string's count and bytes, without the padding that follows a string field.
    template<class StringType>
    void TransferString(StringType& data)
    {
        TransferSTLStyleArray(data, kMetaHidden);
    }
    template<class T>
    void TransferSTLStyleSet(T& data, TransferMetaFlags = kMetaNone)
    {
        int32_t count = 0;
        m_Cache.Read(count);
        data.clear();
        if (!CheckArrayBytes(count, 0))
            return;
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            typename T::value_type element{};
            Transfer(element, "data");
            data.insert(std::move(element));
        }
    }
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags = kMetaNone)
    {
        int32_t count = 0;
        m_Cache.Read(count);
        data.clear();
        if (!CheckArrayBytes(count, 0))
            return;
        for (int32_t i = 0; i < count && !m_Cache.IsOutOfBounds(); ++i)
        {
            typename SerializedElementType<typename T::value_type>::type element{};
            Transfer(element.first, "first");
            Transfer(element.second, "second");
            data.insert(std::move(element));
        }
    }

    // A reference: with file references the pair is turned into an instance ID, else the first value is it.
    template<class PPtrType>
    void TransferPPtr(PPtrType& reference)
    {
        reference.SetInstanceID(ReadPPtr());
    }
    int32_t ReadPPtr();

    // A counted run of raw bytes: TransferTypeless reads the count, TransferTypelessData the bytes and padding.
    void TransferTypeless(uint32_t* byteCount, const char*, TransferMetaFlags = kMetaNone)
    {
        TransferTypelessDataHeader(*byteCount);
    }
    void TransferTypelessDataHeader(uint32_t& byteCount);
    // Count 0 reads nothing and does not align; a null destination skips the bytes.
    void TransferTypelessData(uint32_t byteCount, void* data, int = 0);

    // Streamed data (audio kept in the streamed image): its size and offset are read and its place recorded.
    void TransferStreamedResource(StreamedResource& record);

    void ReadDirect(void* data, size_t byteCount) { m_Cache.ReadDirect(data, byteCount); }
    // Skips to the next multiple of 4 (positions count from the first byte of the source).
    void Align() { m_Cache.Align4(); }

private:
    // False (and the stream out of bounds, reported) when `count` elements of `elementSize` bytes cannot follow.
    bool CheckArrayBytes(int32_t count, size_t elementSize);
    // Reads (count, offset), takes the elements from the active image and clears it; empty when there is none.
    template<class T>
    void ReadArrayFromResourceImage(T& data)
    {
        typedef typename T::value_type Element;
        int32_t count = 0;
        uint32_t offset = 0;
        m_Cache.Read(count);
        m_Cache.Read(offset);
        const void* bytes = count > 0 ? m_Cache.GetResourceImageData(offset, static_cast<size_t>(count) * sizeof(Element))
                                      : nullptr;
        m_Cache.SetActiveResourceImage(kResourceImageInactive);
        if (bytes == nullptr)
        {
            data.clear();
            return;
        }
        AssignFromResourceImage(data, bytes, static_cast<size_t>(count));
    }

    CachedStreamReader m_Cache;
    kinetra::memory::Allocator* m_Allocator = nullptr;
};
