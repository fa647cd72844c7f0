// The binary write visitor: appends every field in Transfer order to a CachedStreamWriter, little-endian.
#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/TransferBase.h"

class BinaryWriteTransfer : public TransferBase
{
public:
    // The caller starts the writer on a sink: transfer.GetCachedWriter().InitWrite(sink).
    explicit BinaryWriteTransfer(uint32_t options = 0) : TransferBase(options) {}

    static constexpr bool IsWriting() { return true; }

    CachedStreamWriter& GetCachedWriter() { return m_Cache; }

    // The animator's assets write their blobs through their own allocator.
    void SetAllocator(kinetra::memory::Allocator* allocator) { m_Allocator = allocator; }
    kinetra::memory::Allocator* GetAllocator() const { return m_Allocator; }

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
            m_Cache.Write(static_cast<uint8_t>(data ? 1 : 0));
        else
            m_Cache.Write(data);
    }

    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags = kMetaNone)
    {
        const int32_t count = static_cast<int32_t>(data.size());
        m_Cache.Write(count);
        if constexpr (CanTransferArrayAsBytes<T>())
        {
            if (count != 0)
                m_Cache.WriteBytes(data.data(), data.size() * sizeof(typename T::value_type));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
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
        m_Cache.Write(static_cast<int32_t>(data.size()));
        for (const auto& element : data)
            Transfer(const_cast<typename T::value_type&>(element), "data");
    }
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags = kMetaNone)
    {
        m_Cache.Write(static_cast<int32_t>(data.size()));
        for (auto& element : data)
        {
            // Keys are written, never changed.
            Transfer(const_cast<typename T::key_type&>(element.first), "first");
            Transfer(element.second, "second");
        }
    }

    // A reference: (m_FileID, m_PathID) with file references, else (instance ID, 0).
    template<class PPtrType>
    void TransferPPtr(PPtrType& reference)
    {
        WritePPtr(reference.GetInstanceID());
    }
    void WritePPtr(int32_t instanceID);

    // A counted run of raw bytes: TransferTypeless writes the count, TransferTypelessData the bytes and padding.
    void TransferTypeless(uint32_t* byteCount, const char*, TransferMetaFlags = kMetaNone)
    {
        TransferTypelessDataHeader(*byteCount);
    }
    void TransferTypelessDataHeader(uint32_t byteCount) { m_Cache.Write(byteCount); }
    void TransferTypelessData(uint32_t byteCount, const void* data, int = 0)
    {
        m_Cache.WriteBytes(data, byteCount);
        m_Cache.Align4();
    }

    // Zero bytes up to the next multiple of 4 (positions count from the first byte of the stream).
    void Align() { m_Cache.Align4(); }

private:
    CachedStreamWriter m_Cache;
    kinetra::memory::Allocator* m_Allocator = nullptr;
};
