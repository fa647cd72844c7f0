// TextAsset (class 49): a block of text or raw bytes from the game's data, read by scripts as text or bytes.
// MonoScript and Shader derive from it and reuse its storage.
#pragma once

#include <string>

#include "Runtime/BaseClasses/NamedObject.h"

class TextAsset : public NamedObject
{
    REGISTER_DERIVED_CLASS(TextAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
  public:
    explicit TextAsset(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    ~TextAsset() override;

    void AwakeAfterLoad(AwakeMode mode) override { (void)mode; }

    // Stores the bytes. Unless they are binary, text the runtime cannot make a managed string of (invalid UTF-8)
    // keeps only its bytes up to 0x7E, so the managed text property always has something to show. Always true.
    virtual bool SetScript(const std::string& script, bool binary);
    // Text, not bytes (a shader stores and parses its source here).
    virtual bool SetScript(const std::string& script) { return SetScript(script, false); }
    // The managed class name a script answers; a plain text asset has none.
    virtual const std::string& GetScriptClassName() const;

    // Stores the text as it is, without the text check.
    void SetScriptDontDirty(const std::string& script) { m_Script = script; }
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

  protected:
    // Any bytes, zero bytes included.
    std::string m_Script;
    // The asset's source path; kept in the data, unused at run time.
    std::string m_PathName;
};

// Whether the runtime would make a managed string of the text: with the runtime running, it is asked; without it
// (the data builder), the same rule is applied here: the bytes up to the first zero byte are valid UTF-8.
bool CanMakeScriptingString(const std::string& text);

// Registers TextAsset's class callbacks.
void RegisterTextAssetClasses();
