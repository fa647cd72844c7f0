// TextAsset: class record, serialized form ("m_Name", "m_Script", "m_PathName") and the text check of SetScript.
#include "Runtime/Mono/TextAsset.h"

#include <mono/metadata/object.h>

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(TextAsset)
IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

TextAsset::~TextAsset() = default;

// Both strings are byte strings (count, bytes, padding to 4); neither holds a reference, so the remapping visitor
// has nothing to visit beyond the name.
template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_Script, "m_Script", kMetaHidden);
        transfer.Transfer(m_PathName, "m_PathName", kMetaHidden);
    }
}

bool CanMakeScriptingString(const std::string& text)
{
    // The runtime reads the text as a C string: whatever follows a zero byte is not looked at.
    size_t length = strnlen(text.c_str(), text.size());
    if (IsScriptingRuntimeRunning())
        return mono_string_new_wrapper(text.c_str()) != nullptr;
    std::vector<uint16_t> units(length + 1);
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint16_t* target = units.data();
    return ConvertUTF8ToUTF16Units(&source, source + length, &target, target + units.size()) == kUTF8ConversionDone;
}

bool TextAsset::SetScript(const std::string& script, bool binary)
{
    m_Script = script;
    if (binary || CanMakeScriptingString(script))
        return true;
    // Text the runtime refuses would show as nothing at all; the printable ASCII part is kept instead.
    std::string kept;
    kept.reserve(script.size());
    for (char c : script)
    {
        if (static_cast<unsigned char>(c) <= 0x7E)
            kept.push_back(c);
    }
    m_Script = kept;
    return true;
}

const std::string& TextAsset::GetScriptClassName() const
{
    static const std::string empty;
    return empty;
}

void RegisterTextAssetClasses()
{
    RegisterClassCallbacks(ClassID(TextAsset), &TextAsset::RegisterClass, nullptr, nullptr, nullptr);
}
