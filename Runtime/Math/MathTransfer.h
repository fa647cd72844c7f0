// What the math value types share for serialization: their Transfer routines are templates over the visitor (so
// this library needs no serialization headers), and the small records mark their type-tree node with one flag.
#pragma once

#include <cstdint>

// Carried by the type-tree node of vectors, quaternions and float colours.
const uint32_t kMathRecordMetaFlag = 0x200000;

// Declares the members the transfer framework asks of a field type. plainData says whether an array of the type
// may be read and written as one block of bytes (its memory layout is its serialized layout).
#define CORVANE_MATH_TRANSFER(typeName, plainData)                                                                     \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return typeName;                                                                                               \
    }                                                                                                                  \
    static constexpr bool MightContainPPtr()                                                                           \
    {                                                                                                                  \
        return false;                                                                                                  \
    }                                                                                                                  \
    static constexpr bool AllowTransferOptimization()                                                                  \
    {                                                                                                                  \
        return plainData;                                                                                              \
    }                                                                                                                  \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

template <class TransferFunction>
inline void AddMathRecordMetaFlag(TransferFunction& transfer, uint32_t flag = kMathRecordMetaFlag)
{
    if constexpr (TransferFunction::IsTypeTreeTransfer())
        transfer.GetActiveNode().m_MetaFlag |= flag;
}
