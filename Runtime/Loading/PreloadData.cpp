// PreloadData: class record and serialized form ("m_Name", then "m_Assets").
#include "Runtime/Loading/PreloadData.h"

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

// Gives PreloadData its class record and one Transfer that serves every transfer kind.
IMPLEMENT_CLASS(PreloadData)
IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

PreloadData::~PreloadData() = default;

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    // The base fields must be transferred first; reordering these two calls changes the serialized
    // layout.
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
}
