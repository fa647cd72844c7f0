// Size classes of the dynamic heap's recent-free cache. A request maps to the class whose start is its raw need
// rounded up (16-byte steps up to 1 KB, then 32 steps per power of two, the heap's own request rounding); a block
// maps to the class whose start is its size rounded down. So any block of a class is at least as large as every
// request of that class. Each class keeps at most a byte budget's worth of blocks (within fixed bounds).
#pragma once

#include <cstddef>
#include <cstdint>

namespace HeapCacheClasses
{
const size_t kStep = 16;           // the class step up to kLinearLimit
const size_t kLinearLimit = 1024;  // the largest start of a 16-byte class
const int kLinearClasses = 64;     // starts 16, 32, ... 1024
const int kLogShift = 10;          // log2(kLinearLimit): above it, 32 classes per power of two
const size_t kLimit = 8192;        // blocks from here on are not cached
const int kClassCount = kLinearClasses + 32 * 3 - 1; // 1056 ... 8064 (1024 is the last linear class)
const size_t kClassBudget = 16384; // bytes a class may hold, within the bounds below
const int kMinDepth = 4;
const int kMaxDepth = 64;

// The smallest block size of a class: what a request of the class asks its pool for.
constexpr size_t ClassStart(int index)
{
    if (index < kLinearClasses)
        return kStep * size_t(index + 1);
    int step = index - (kLinearClasses - 1); // 1 ... 95
    int top = kLogShift + step / 32;
    return size_t(32 + step % 32) << (top - 5);
}

// Every class start is a multiple of 16, so sizes in 16-byte units tell the class apart: one table answers for
// requests (the smallest start not below the need) and one for blocks (the largest start not above the size).
const int kNone = 255;
const int kUnits = static_cast<int>(kLimit / kStep) + 1;
struct ClassTables
{
    uint8_t request[kUnits]; // by need rounded up to 16
    uint8_t block[kUnits];   // by size rounded down to 16

    constexpr ClassTables() : request(), block()
    {
        int index = 0;
        for (int unit = 0; unit < kUnits; ++unit)
        {
            size_t bytes = size_t(unit) * kStep;
            while (index < kClassCount && ClassStart(index) < bytes)
                ++index;
            request[unit] = static_cast<uint8_t>(index < kClassCount ? index : kNone);
            int below = index < kClassCount && ClassStart(index) == bytes ? index : index - 1;
            block[unit] = static_cast<uint8_t>(below >= 0 && bytes < kLimit ? below : kNone);
        }
    }
};
inline constexpr ClassTables kClassTables{};

// The class of a raw need (size + alignment + 3), or kNone when it is not cached.
inline int RequestClass(size_t need)
{
    return need <= kLimit ? kClassTables.request[(need + kStep - 1) / kStep] : kNone;
}

// The class a block of this size serves, or kNone when it serves none (too small or too large).
inline int BlockClass(size_t blockSize)
{
    return blockSize < kLimit ? kClassTables.block[blockSize / kStep] : kNone;
}

constexpr int Depth(int index)
{
    size_t byBudget = kClassBudget / ClassStart(index);
    return byBudget < size_t(kMinDepth) ? kMinDepth : byBudget > size_t(kMaxDepth) ? kMaxDepth : int(byBudget);
}

// Where each class's blocks start in the one array of cached entries, how many it may hold, and the array's length
// (tables, so that the hot paths neither divide nor branch on the class; kNone indexes them too and finds no room).
struct Layout
{
    uint16_t base[kNone + 1];
    uint8_t depth[kNone + 1]; // 0 for kNone and the indices above the last class: nothing goes there
    int total;

    constexpr Layout() : base(), depth(), total(0)
    {
        for (int i = 0; i < kClassCount; ++i)
        {
            base[i] = static_cast<uint16_t>(total);
            depth[i] = static_cast<uint8_t>(Depth(i));
            total += Depth(i);
        }
    }
};
inline constexpr Layout kLayout{};
static_assert(ClassStart(kClassCount) == kLimit, "the last class ends where caching ends");
static_assert(kLayout.total < 65536, "");
static_assert(kClassCount < kNone, "");
} // namespace HeapCacheClasses
