// Colour gradient of up to eight colour and eight alpha keys, stored in bytes and 16-bit times and evaluated in
// fixed point: the particle colour modules evaluate it per particle, scripts fill it through the managed Gradient.
#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"

// Key records as the managed side passes them (20 and 8 bytes).
struct GradientColorKey
{
    ColorRGBAf color; // alpha is ignored
    float time;
};

struct GradientAlphaKey
{
    float alpha;
    float time;
};

// The gradient flattened for hot loops: merged key times with the colour at each, and 16777216 / segment length
// so that interpolation needs a multiplication instead of a division.
struct OptimizedGradient
{
    enum { kMaxKeys = 16 };
    ColorRGBA32 colors[kMaxKeys];
    uint32_t times[kMaxKeys];
    uint32_t reciprocalLengths[kMaxKeys]; // entry 0 is not written
    uint32_t keyCount;
};

class GradientNEW
{
public:
    enum { kMaxNumKeys = 8 };
    enum { kTransferMetaFlag = 1 };

    GradientNEW();

    // Counts above eight are cut, fewer than two keys become a constant gradient of the first key.
    void SetColorKeys(const GradientColorKey* keys, int count);
    void SetAlphaKeys(const GradientAlphaKey* keys, int count);
    void SetKeys(const GradientColorKey* colorKeys, int colorCount, const GradientAlphaKey* alphaKeys, int alphaCount);

    ColorRGBA32 Evaluate(float time) const;
    void InitializeOptimized(OptimizedGradient& out) const;

    // Serialized as a field of other objects (particle modules, script fields) under this type name.
    static const char* GetTypeString() { return "GradientNEW"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }

    // One routine for every transfer visitor: "key0".."key7", "ctime0".."ctime7", "atime0".."atime7",
    // "m_NumColorKeys", "m_NumAlphaKeys", then alignment to 4 (68 bytes in binary form).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Brings stored counts back into 2..8 after reading; kept public for readers outside the transfer path.
    void RepairKeyCountsAfterLoad();

    int GetNumColorKeys() const { return m_NumColorKeys; }
    int GetNumAlphaKeys() const { return m_NumAlphaKeys; }
    const ColorRGBA32& GetKey(int index) const { return m_Keys[index]; }
    uint16_t GetColorTime(int index) const { return m_ColorTimes[index]; }
    uint16_t GetAlphaTime(int index) const { return m_AlphaTimes[index]; }

    // Direct access to the slots for callers that fill a gradient from a stored form.
    ColorRGBA32& GetKey(int index) { return m_Keys[index]; }
    uint16_t& GetColorTime(int index) { return m_ColorTimes[index]; }
    uint16_t& GetAlphaTime(int index) { return m_AlphaTimes[index]; }
    void SetNumColorKeysRaw(int count) { m_NumColorKeys = uint8_t(count); }
    void SetNumAlphaKeysRaw(int count) { m_NumAlphaKeys = uint8_t(count); }

private:
    // Slot i holds colour key i's red, green and blue and alpha key i's alpha.
    ColorRGBA32 m_Keys[kMaxNumKeys];
    uint16_t m_ColorTimes[kMaxNumKeys];
    uint16_t m_AlphaTimes[kMaxNumKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
};

template <class TransferFunction> void GradientNEW::Transfer(TransferFunction& transfer)
{
    static const char* const kKeyNames[kMaxNumKeys] = {"key0", "key1", "key2", "key3",
                                                       "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[kMaxNumKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                             "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[kMaxNumKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                             "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_Keys[i], kKeyNames[i], kTransferMetaFlag);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i], kTransferMetaFlag);
    for (int i = 0; i < kMaxNumKeys; ++i)
        transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i], kTransferMetaFlag);
    transfer.Transfer(m_NumColorKeys, "m_NumColorKeys", kTransferMetaFlag);
    transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys", kTransferMetaFlag);
    transfer.Align();
    if (transfer.IsReading())
        RepairKeyCountsAfterLoad();
}
