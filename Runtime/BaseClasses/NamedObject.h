// NamedObject: the base of every asset that carries its own name (meshes, textures, materials, clips).
// Serialized as "m_Name" (a string, then 4-byte alignment) before the fields of the asset.
#pragma once

#include <string>

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/TransferMetaFlags.h"

class NamedObject : public EditorExtension
{
    REGISTER_DERIVED_ABSTRACT_CLASS(NamedObject, EditorExtension)
public:
    explicit NamedObject(MemoryLabel label, CreationMode mode = kCreateDefault) : EditorExtension(label, mode) {}
    ~NamedObject() override {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Nothing happens when the name is unchanged (byte-wise).
    void SetName(const char* name) override;

    // The serialized base fields; asset classes call this first from their own Transfer. NamedObject is abstract,
    // so its fields are only ever visited through a concrete class's transfer hooks.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    std::string m_Name;
};

// A string (count, bytes) followed by padding to 4; the string's transfer pads.
template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kMetaHidden);
}
