/*
 * Manages the heap array of 32-bit words behind DynamicBitset: deep copies, resizing that fills
 * new bits with a chosen value, and per-bit writes. Resize keeps the word count at the bit count
 * rounded up to 32. It also keeps the bits past the size in the last word zero, which the grow
 * path relies on.
 */
#include "Runtime/Core/Utilities/DynamicBitset.h"

#include <cstring>

// The members start from their defaults, so the assignment below frees a null array.
DynamicBitset::DynamicBitset(const DynamicBitset& other)
{
    *this = other;
}

DynamicBitset& DynamicBitset::operator=(const DynamicBitset& other)
{
    if (this == &other)
        return *this;
    uint32_t* words = other.m_WordCount ? new uint32_t[other.m_WordCount] : nullptr;
    if (words)
        memcpy(words, other.m_Words, other.m_WordCount * sizeof(uint32_t));
    delete[] m_Words;
    m_Words = words;
    m_BitCount = other.m_BitCount;
    m_WordCount = other.m_WordCount;
    return *this;
}

void DynamicBitset::Resize(size_t bitCount, bool value)
{
    if (bitCount == m_BitCount)
        return;
    if (bitCount == 0)
    {
        delete[] m_Words;
        m_Words = nullptr;
        m_BitCount = m_WordCount = 0;
        return;
    }
    // Example: 33 bits need (33 + 31) / 32 = 2 words.
    const size_t wordCount = (bitCount + 31) / 32;
    uint32_t* words = new uint32_t[wordCount];
    if (bitCount < m_BitCount)
    {
        memcpy(words, m_Words, wordCount * sizeof(uint32_t));
    }
    else
    {
        if (m_WordCount)
            memcpy(words, m_Words, m_WordCount * sizeof(uint32_t));
        memset(words + m_WordCount, value ? 0xFF : 0x00, (wordCount - m_WordCount) * sizeof(uint32_t));
        // The bits between the old size and the end of the old last word.
        for (size_t bit = m_BitCount; bit < m_WordCount * 32; ++bit)
        {
            if (value)
                words[bit >> 5] |= 1u << (bit & 31);
            else
                words[bit >> 5] &= ~(1u << (bit & 31));
        }
    }
    // For 33 bits the mask is (1 << 1) - 1, keeping only bit 32 in the last word.
    if (bitCount % 32)
        words[wordCount - 1] &= (1u << (bitCount % 32)) - 1u;
    delete[] m_Words;
    m_Words = words;
    m_BitCount = bitCount;
    m_WordCount = wordCount;
}

void DynamicBitset::Set(size_t index, bool value)
{
    if (index >= m_BitCount)
        return;
    if (value)
        m_Words[index >> 5] |= 1u << (index & 31);
    else
        m_Words[index >> 5] &= ~(1u << (index & 31));
}

void DynamicBitset::ResetAll()
{
    if (m_WordCount)
        memset(m_Words, 0, m_WordCount * sizeof(uint32_t));
}
