// NamedObject: the base of every asset that carries its own name (meshes, textures, materials, clips).
// Serialized as "m_Name" (a string, then 4-byte alignment) before the fields of the asset.
#pragma once

#include <string>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Containers/ConstantString.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_ABSTRACT_CLASS(NamedObject, EditorExtension)
public:
    explicit NamedObject(MemoryLabel label, CreationMode mode = kCreateDefault) : EditorExtension(label, mode) {}
    ~NamedObject() override {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Nothing happens when the name is unchanged (byte-wise); otherwise a copy under the object's own label.
    void SetName(const char* name) override;

    // The serialized base fields; asset classes call this first from their own Transfer. NamedObject is abstract,
    // so its fields are only ever visited through a concrete class's transfer hooks.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    ConstantString m_Name;
};

// A string (count, bytes) followed by padding to 4; the string's transfer pads. The name holds no reference, so
// the remapping visitor has nothing to visit. Reading goes through a temporary so that the stored copy carries the
// object's own label.
template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else if constexpr (TransferFunction::IsReading())
    {
        std::string name;
        transfer.Transfer(name, "m_Name", kMetaHidden);
        SetName(name.c_str());
    }
    else
    {
        std::string name(m_Name.c_str());
        transfer.Transfer(name, "m_Name", kMetaHidden);
    }
}
