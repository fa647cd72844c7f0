// A growable set of bits in 32-bit words: bit i lives in word i / 32 at position i % 32. Resizing fills the new
// bits with a given value and keeps the unused bits of the last word clear.
#pragma once

#include <cstddef>
#include <cstdint>

class DynamicBitset
{
public:
    DynamicBitset() = default;
    explicit DynamicBitset(size_t bitCount, bool value = false) { Resize(bitCount, value); }
    DynamicBitset(const DynamicBitset& other);
    DynamicBitset& operator=(const DynamicBitset& other);
    ~DynamicBitset() { delete[] m_Words; }

    void Resize(size_t bitCount, bool value = false);

    size_t Size() const { return m_BitCount; }
    size_t WordCount() const { return m_WordCount; }
    const uint32_t* Words() const { return m_Words; }

    // Indices at or past Size() read as false and are not written.
    bool Test(size_t index) const
    {
        return index < m_BitCount && (m_Words[index >> 5] >> (index & 31)) & 1u;
    }
    void Set(size_t index, bool value = true);
    void Reset(size_t index) { Set(index, false); }
    void ResetAll();

private:
    uint32_t* m_Words = nullptr;
    size_t m_BitCount = 0;
    size_t m_WordCount = 0;
};
