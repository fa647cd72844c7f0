// The type-tree visitor: records each field of a Transfer routine as a node (name, type, byte size, meta flags,
// version, offset inside the described object) without reading or writing any data.
#pragma once

#include <cstdint>

#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeTransfer : public TransferBase
{
public:
    // `root` is filled by the first BeginTransfer (the caller clears it). `objectBase`/`instanceSize` describe the
    // object whose fields' offsets are recorded; a null base records none.
    TypeTreeTransfer(TypeTree& root, uint32_t options, void* objectBase, int instanceSize);

    static constexpr bool IsTypeTreeTransfer() { return true; }

    // Opens a node under the current one (or fills the root) and makes it current.
    void BeginTransfer(const char* name, const char* typeString, void* data, TransferMetaFlags metaFlags);
    // Closes the current node, adding its byte size to its father's and passing up kMetaChildAligned.
    void EndTransfer();
    // Opens an array node and its "size" child; EndArrayTransfer makes it variable-sized and closes it.
    void BeginArrayTransfer(const char* name, const char* typeString, int32_t& size, TransferMetaFlags metaFlags);
    void EndArrayTransfer();
    void SetVersion(int version);
    // Rounds the running position up to 4 and marks the last closed child as followed by padding.
    void Align();
    // ("TypelessData") array of "UInt8" data, then Align. EndTypelessData clears the marker.
    void TransferTypelessData(const char* name, TransferMetaFlags metaFlags);
    void EndTypelessData() { m_TypelessData = false; }

    // The node being filled; routines may set its byte size or OR further meta flags into it.
    TypeTree& GetActiveNode() { return *m_ActiveFather; }

    template<class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kMetaNone)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(&data), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }
    template<class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeString,
                                TransferMetaFlags metaFlags = kMetaNone)
    {
        BeginTransfer(name, typeString, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template<class T>
    void TransferBasicData(T&)
    {
        m_ActiveFather->m_ByteSize = static_cast<int32_t>(sizeof(T));
        m_SimulatedBytePosition += static_cast<int32_t>(sizeof(T));
    }

    template<class T>
    void TransferSTLStyleArray(T&, TransferMetaFlags metaFlags = kMetaNone)
    {
        int32_t size = 0;
        BeginArrayTransfer("Array", "Array", size, metaFlags);
        typename SerializedElementType<typename T::value_type>::type element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }
    template<class T>
    void TransferSTLStyleSet(T& data, TransferMetaFlags metaFlags = kMetaNone)
    {
        TransferSTLStyleArray(data, metaFlags);
    }
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = kMetaNone)
    {
        TransferSTLStyleArray(data, metaFlags);
    }

    // Under the node the caller opened: "m_FileID" at the reference's own address and "m_PathID" at a scratch
    // value outside the object, so only m_FileID records an offset within it.
    template<class PPtrType>
    void TransferPPtr(PPtrType& reference)
    {
        TransferPPtrFields(&reference);
    }
    void TransferPPtrFields(void* reference);

    // The counterparts of the binary visitors' typeless-data pair.
    void TransferTypeless(uint32_t*, const char* name, TransferMetaFlags metaFlags = kMetaNone)
    {
        TransferTypelessData(name, metaFlags);
    }
    void TransferTypelessData(uint32_t, void*, int = 0) { EndTypelessData(); }

private:
    TypeTree& m_Root;
    TypeTree* m_ActiveFather = nullptr;
    char* m_ObjectBase;
    int m_ObjectSize;
    int m_Index = 0;
    int32_t m_SimulatedBytePosition = 0;
    bool m_TypelessData = false;
};
