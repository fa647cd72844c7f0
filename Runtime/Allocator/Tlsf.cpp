// Two-level segregated fit. Index:
//   1. constants and block access    2. size-class mapping    3. free lists
//   4. split and merge               5. public operations     6. walk and consistency check
#include "Runtime/Allocator/Tlsf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
// --- 1. constants and block access --------------------------------------------------------------------------------
const uint32_t kAlignSizeLog2 = 2;
// Every block size is a multiple of 4, which leaves the two low bits of the size word for kFreeBit
// and kPrevFreeBit.
const uint32_t kAlignSize = 1u << kAlignSizeLog2;
const uint32_t kSlIndexCountLog2 = 5;
const uint32_t kSlIndexCount = 1u << kSlIndexCountLog2;
const uint32_t kFlIndexMax = 30;
// This works out to kFlIndexShift 7, kSmallBlockSize 128 and kFlIndexCount 24: class 0 holds sizes
// below 128, and classes 1 to 23 each cover one power of two, from 128 up to just under 2^30.
const uint32_t kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
const uint32_t kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
const uint32_t kSmallBlockSize = 1u << kFlIndexShift;

const uint32_t kFreeBit = 1u;
const uint32_t kPrevFreeBit = 2u;

// A block header: [prev physical block][size word][payload...]. The previous-block word overlaps the last word of
// the previous block's payload and is only valid while that block is free. A free block's payload starts with its
// next and previous free-list links.
const uint32_t kOffPrevPhys = 0;
const uint32_t kOffSize = 4;
const uint32_t kOffNextFree = 8;
const uint32_t kOffPrevFree = 12;
const uint32_t kBlockStartOffset = 8;   // header to payload
const uint32_t kBlockHeaderOverhead = 4; // the size word
const uint32_t kBlockSizeMin = 12;       // two links and the next block's previous-block word
const uint32_t kBlockSizeMax = 1u << kFlIndexMax;
// A split needs room for the remainder's 4-byte size word plus a kBlockSizeMin block.
const uint32_t kBlockHeaderSize = 16;

// The control structure; offset 0 of the pool is its null block, which terminates every free list.
struct Control
{
    // Insert and Remove write a neighbour's link even when that neighbour is kNull, so these words
    // at offset 0 soak up those writes.
    uint32_t nullBlock[4];
    // Bit fl is set while any list of class fl is non-empty, and slBitmap[fl] bit sl is set while
    // blocks[fl][sl] holds a list head; an empty head is kNull.
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    uint32_t blocks[kFlIndexCount][kSlIndexCount];
};
const uint32_t kNull = 0;
// sizeof(Control) is 3188, so the first header is at 3184 and its size word is the first word
// after the control.
const uint32_t kFirstBlock = sizeof(Control) - kBlockHeaderOverhead;
// The first block's size word and the size word of the zero-size block that ends the pool.
const uint32_t kPoolOverhead = 2 * kBlockHeaderOverhead;
static_assert(sizeof(Control) + kPoolOverhead + kBlockSizeMin == kTlsfMinPoolSize, "");
static_assert(sizeof(Control) + kPoolOverhead + size_t(kBlockSizeMax) == size_t(kTlsfMaxPoolSize), "");

struct Pool
{
    // A stateless view of a pool handle, built anew in each public call; blocks are 32-bit byte
    // offsets from base.
    explicit Pool(void* handle) : base(static_cast<unsigned char*>(handle)), control(static_cast<Control*>(handle)) {}

    // memcpy reads a word at any byte offset, whatever the alignment of the pool memory.
    uint32_t Get(uint32_t block, uint32_t field) const
    {
        uint32_t value;
        memcpy(&value, base + block + field, 4);
        return value;
    }
    void Set(uint32_t block, uint32_t field, uint32_t value) { memcpy(base + block + field, &value, 4); }

    uint32_t Size(uint32_t b) const { return Get(b, kOffSize) & ~(kFreeBit | kPrevFreeBit); }
    void SetSize(uint32_t b, uint32_t size)
    {
        // The two flag bits are kept, so a fresh size word must be zeroed first, as Split and
        // tlsf_create do.
        Set(b, kOffSize, size | (Get(b, kOffSize) & (kFreeBit | kPrevFreeBit)));
    }
    bool IsFree(uint32_t b) const { return Get(b, kOffSize) & kFreeBit; }
    bool IsPrevFree(uint32_t b) const { return Get(b, kOffSize) & kPrevFreeBit; }
    void SetFlag(uint32_t b, uint32_t flag, bool on)
    {
        uint32_t word = Get(b, kOffSize);
        Set(b, kOffSize, on ? (word | flag) : (word & ~flag));
    }
    bool IsLast(uint32_t b) const { return Size(b) == 0; }

    void* ToPtr(uint32_t b) const { return base + b + kBlockStartOffset; }
    uint32_t FromPtr(const void* ptr) const
    {
        return static_cast<uint32_t>(static_cast<const unsigned char*>(ptr) - base) - kBlockStartOffset;
    }
    // Next(b) is b + 4 + Size(b). For example, a block at 3184 of size 100 has its successor at
    // 3288, whose previous-block word is b's last payload word.
    uint32_t Next(uint32_t b) const { return b + kBlockStartOffset + Size(b) - kBlockHeaderOverhead; }
    // Writes into b's last payload word; MergePrev reads the link back once the successor is
    // freed.
    uint32_t LinkNext(uint32_t b)
    {
        uint32_t next = Next(b);
        Set(next, kOffPrevPhys, b);
        return next;
    }
    void MarkAsFree(uint32_t b)
    {
        uint32_t next = LinkNext(b);
        SetFlag(next, kPrevFreeBit, true);
        SetFlag(b, kFreeBit, true);
    }
    // Clearing the successor's kPrevFreeBit keeps MergePrev from treating b's last payload word,
    // now user data, as a link.
    void MarkAsUsed(uint32_t b)
    {
        SetFlag(Next(b), kPrevFreeBit, false);
        SetFlag(b, kFreeBit, false);
    }

    // --- 3. free lists --------------------------------------------------------------------------------------------
    void Remove(uint32_t b, uint32_t fl, uint32_t sl)
    {
        // When prev or next is kNull, the write lands in the null block.
        uint32_t prev = Get(b, kOffPrevFree);
        uint32_t next = Get(b, kOffNextFree);
        Set(next, kOffPrevFree, prev);
        Set(prev, kOffNextFree, next);
        // Only list heads live in control, so the head and the bitmaps change only when b was the
        // head; the list is empty once its new head is kNull.
        if (control->blocks[fl][sl] == b)
        {
            control->blocks[fl][sl] = next;
            if (next == kNull)
            {
                control->slBitmap[fl] &= ~(1u << sl);
                if (control->slBitmap[fl] == 0)
                    control->flBitmap &= ~(1u << fl);
            }
        }
    }
    // Pushes b on the front of list (fl, sl); the old head's back link is written even when it is
    // kNull.
    void Insert(uint32_t b, uint32_t fl, uint32_t sl)
    {
        uint32_t current = control->blocks[fl][sl];
        Set(b, kOffNextFree, current);
        Set(b, kOffPrevFree, kNull);
        Set(current, kOffPrevFree, b);
        control->blocks[fl][sl] = b;
        control->flBitmap |= 1u << fl;
        control->slBitmap[fl] |= 1u << sl;
    }
    void RemoveBlock(uint32_t b);
    void InsertBlock(uint32_t b);
    uint32_t LocateFree(uint32_t size);

    // --- 4. split and merge ---------------------------------------------------------------------------------------
    bool CanSplit(uint32_t b, uint32_t size) const { return Size(b) >= kBlockHeaderSize + size; }
    uint32_t Split(uint32_t b, uint32_t size)
    {
        // For example, a block of size 1000 split at 100 leaves a remainder header at b + 104,
        // with size 1000 - 104 = 896.
        uint32_t remaining = b + kBlockStartOffset + size - kBlockHeaderOverhead;
        uint32_t remainSize = Size(b) - (size + kBlockHeaderOverhead);
        // Zeroed first because SetSize keeps the flag bits of whatever bytes were there.
        Set(remaining, kOffSize, 0);
        SetSize(remaining, remainSize);
        SetSize(b, size);
        MarkAsFree(remaining);
        return remaining;
    }
    uint32_t Absorb(uint32_t prev, uint32_t b)
    {
        // b's size word becomes part of prev's payload, so prev grows by Size(b) + 4, and the new
        // successor is pointed back at prev.
        SetSize(prev, Size(prev) + Size(b) + kBlockHeaderOverhead);
        LinkNext(prev);
        return prev;
    }
    uint32_t MergePrev(uint32_t b)
    {
        if (IsPrevFree(b))
        {
            // The link is read only because kPrevFreeBit is set. The block leaves its list before
            // growing, since its class depends on its size.
            uint32_t prev = Get(b, kOffPrevPhys);
            RemoveBlock(prev);
            b = Absorb(prev, b);
        }
        return b;
    }
    uint32_t MergeNext(uint32_t b)
    {
        uint32_t next = Next(b);
        if (IsFree(next))
        {
            RemoveBlock(next);
            b = Absorb(b, next);
        }
        return b;
    }
    // For a block just taken from a list. The surplus goes back on a list, and its kPrevFreeBit is
    // set because b counts as free until MarkAsUsed. A surplus under 16 bytes stays in b.
    void TrimFree(uint32_t b, uint32_t size)
    {
        if (CanSplit(b, size))
        {
            uint32_t remaining = Split(b, size);
            LinkNext(b);
            SetFlag(remaining, kPrevFreeBit, true);
            InsertBlock(remaining);
        }
    }
    // For a block that stays in use. The remainder is merged with a free successor so that no two
    // free blocks touch, as tlsf_check requires.
    void TrimUsed(uint32_t b, uint32_t size)
    {
        if (CanSplit(b, size))
        {
            uint32_t remaining = Split(b, size);
            SetFlag(remaining, kPrevFreeBit, false);
            remaining = MergeNext(remaining);
            InsertBlock(remaining);
        }
    }

    unsigned char* base;
    Control* control;
};

// --- 2. size-class mapping ----------------------------------------------------------------------------------------
int Fls(uint32_t word)
{
    // Index of the highest set bit, or -1 for zero; Ffs gives the lowest.
    return word ? 31 - __builtin_clz(word) : -1;
}

int Ffs(uint32_t word)
{
    return word ? __builtin_ctz(word) : -1;
}

// Sizes below 128 fall in class 0 in 4-byte steps, so 100 gives sl 25. Larger sizes take fl from
// the top bit and sl from the five bits under it. For example, 1000 has top bit 9, giving fl 3 and
// sl (1000 >> 4) ^ 32 = 30, the list for 992 to 1007.
void MappingInsert(uint32_t size, uint32_t& fl, uint32_t& sl)
{
    if (size < kSmallBlockSize)
    {
        fl = 0;
        sl = size / (kSmallBlockSize / kSlIndexCount);
    }
    else
    {
        uint32_t top = static_cast<uint32_t>(Fls(size));
        sl = (size >> (top - kSlIndexCountLog2)) ^ (1u << kSlIndexCountLog2);
        fl = top - (kFlIndexShift - 1);
    }
}

// Rounds the request up to the next list start so that any block found there is large enough.
void MappingSearch(uint32_t size, uint32_t& fl, uint32_t& sl)
{
    // Adding 2^(top-5) - 1 pushes any size that is not a list start into the next list. For
    // example, 1000 becomes 1015, which maps to sl 31 (1008 to 1023), so a 992-byte block is never
    // returned. Near the top this can yield fl 24, which LocateFree refuses.
    if (size >= kSmallBlockSize)
        size += (1u << (Fls(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fl, sl);
}

// Returns 0 for a refused request (zero, or 2^30 bytes and over); otherwise rounds up to 4 with a
// 12-byte minimum, so 1 gives 12, 13 gives 16 and 1001 gives 1004.
uint32_t AdjustRequestSize(size_t size)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    uint32_t aligned = (static_cast<uint32_t>(size) + kAlignSize - 1) & ~(kAlignSize - 1);
    if (aligned >= kBlockSizeMax)
        return 0;
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void Pool::RemoveBlock(uint32_t b)
{
    uint32_t fl, sl;
    MappingInsert(Size(b), fl, sl);
    Remove(b, fl, sl);
}

void Pool::InsertBlock(uint32_t b)
{
    uint32_t fl, sl;
    MappingInsert(Size(b), fl, sl);
    Insert(b, fl, sl);
}

uint32_t Pool::LocateFree(uint32_t size)
{
    uint32_t fl, sl;
    MappingSearch(size, fl, sl);
    if (fl >= kFlIndexCount)
        return kNull;
    // Tries class fl from sl upward first, then the lowest list of the next non-empty higher
    // class, whose blocks are all large enough. The fl + 1 < 32 test keeps the shift count under
    // 32.
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return kNull;
        fl = static_cast<uint32_t>(Ffs(flMap));
        slMap = control->slBitmap[fl];
    }
    sl = static_cast<uint32_t>(Ffs(slMap));
    uint32_t b = control->blocks[fl][sl];
    // The block leaves its list here, so the caller must put back any surplus.
    if (b != kNull)
        Remove(b, fl, sl);
    return b;
}

void DefaultWalker(void* ptr, size_t size, int used, void*)
{
    printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", static_cast<unsigned>(size),
           static_cast<void*>(static_cast<unsigned char*>(ptr) - kBlockStartOffset));
}
} // namespace

// --- 5. public operations -----------------------------------------------------------------------------------------
tlsf_t tlsf_create(void* mem, size_t bytes)
{
    // Nothing is written before this test, so an out-of-range size is only compared.
    if (mem == nullptr || bytes < kTlsfMinPoolSize || bytes > kTlsfMaxPoolSize)
    {
        printf("tlsf_create: Pool size must be between %u and %u bytes.\n", unsigned(kTlsfMinPoolSize),
               unsigned(kTlsfMaxPoolSize));
        return nullptr;
    }
    // Zeroing the control empties every bitmap and sets every list head to kNull.
    memset(mem, 0, sizeof(Control));
    Pool pool(mem);
    // For example, the 3208-byte minimum leaves 3208 - 3188 - 8 = 12 bytes, one smallest block.
    // Any bytes past a multiple of 4 go unused.
    uint32_t poolBytes = static_cast<uint32_t>((bytes - sizeof(Control) - kPoolOverhead) & ~size_t(kAlignSize - 1));
    // The first block's previous-block word lies in the control's last word and is never read: the block has no
    // free predecessor.
    uint32_t first = kFirstBlock;
    pool.Set(first, kOffSize, 0);
    pool.SetSize(first, poolBytes);
    pool.SetFlag(first, kFreeBit, true);
    pool.InsertBlock(first);
    // A zero-size used block ends the pool so that merging stops there.
    uint32_t last = pool.LinkNext(first);
    // kPrevFreeBit is set because the first block starts out free.
    pool.Set(last, kOffSize, kPrevFreeBit);
    return mem;
}

void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    uint32_t adjusted = AdjustRequestSize(size);
    if (adjusted == 0)
        return nullptr;
    Pool pool(tlsf);
    uint32_t b = pool.LocateFree(adjusted);
    if (b == kNull)
        return nullptr;
    // TrimFree puts back the surplus; MarkAsUsed then clears the kPrevFreeBit that TrimFree set on
    // the split remainder.
    pool.TrimFree(b, adjusted);
    pool.MarkAsUsed(b);
    return pool.ToPtr(b);
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (!ptr)
        return;
    Pool pool(tlsf);
    uint32_t b = pool.FromPtr(ptr);
    // Marked free before merging so the successor's back link and flag are set, and merged before
    // InsertBlock so the block is filed under its final size.
    pool.MarkAsFree(b);
    b = pool.MergePrev(b);
    b = pool.MergeNext(b);
    pool.InsertBlock(b);
}

bool tlsf_resize_in_place(tlsf_t tlsf, void* ptr, size_t size)
{
    uint32_t adjusted = AdjustRequestSize(size);
    if (!ptr || adjusted == 0)
        return false;
    Pool pool(tlsf);
    uint32_t b = pool.FromPtr(ptr);
    uint32_t current = pool.Size(b);
    // When growing, b's size, the free successor's size and that successor's size word must
    // together cover the request: a 100-byte block before a free 100-byte block reaches 204.
    if (adjusted > current)
    {
        uint32_t next = pool.Next(b);
        if (!pool.IsFree(next) || adjusted > current + pool.Size(next) + kBlockHeaderOverhead)
            return false;
        pool.MergeNext(b);
        // The block after the absorbed one still has kPrevFreeBit set, so MarkAsUsed clears it.
        pool.MarkAsUsed(b);
    }
    // A surplus under 16 bytes stays in the block, and true is still returned.
    pool.TrimUsed(b, adjusted);
    return true;
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size)
{
    if (!ptr)
        return tlsf_malloc(tlsf, size);
    if (size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (tlsf_resize_in_place(tlsf, ptr, size))
        return ptr;
    void* moved = tlsf_malloc(tlsf, size);
    if (!moved)
        return nullptr;
    // Copies the smaller of the old usable size and the request; the old block is freed only after
    // a new one was found.
    size_t current = tlsf_block_size(ptr);
    memcpy(moved, ptr, current < size ? current : size);
    tlsf_free(tlsf, ptr);
    return moved;
}

// --- 6. walk and consistency check --------------------------------------------------------------------------------
void tlsf_walk_pool(tlsf_t tlsf, tlsf_walker walker, void* user)
{
    if (!walker)
        walker = &DefaultWalker;
    Pool pool(tlsf);
    // Stops at the zero-size block that ends the pool.
    for (uint32_t b = kFirstBlock; !pool.IsLast(b); b = pool.Next(b))
        walker(pool.ToPtr(b), pool.Size(b), pool.IsFree(b) ? 0 : 1, user);
}

int tlsf_check(tlsf_t tlsf)
{
    Pool pool(tlsf);
    const Control* control = pool.control;
    // Each failed expectation adds one, so the result counts failures without naming them.
    int status = 0;
    auto expect = [&status](bool condition) {
        if (!condition)
            ++status;
    };
    // Bitmaps agree with the lists, and every listed block is free, unmerged and in its own class.
    for (uint32_t fl = 0; fl < kFlIndexCount; ++fl)
    {
        for (uint32_t sl = 0; sl < kSlIndexCount; ++sl)
        {
            bool flBit = control->flBitmap & (1u << fl);
            bool slBit = control->slBitmap[fl] & (1u << sl);
            uint32_t b = control->blocks[fl][sl];
            if (!flBit)
                expect(!slBit);
            if (!slBit)
            {
                expect(b == kNull);
                continue;
            }
            expect(control->slBitmap[fl] != 0);
            expect(b != kNull);
            // Bounds the walk of a list whose links form a cycle.
            int guard = 1 << 24;
            while (b != kNull && --guard > 0)
            {
                expect(pool.IsFree(b));
                // A listed block must already be merged, so neither neighbour may be free, and its
                // successor's kPrevFreeBit must agree.
                expect(!pool.IsPrevFree(b));
                expect(!pool.IsFree(pool.Next(b)));
                expect(pool.IsPrevFree(pool.Next(b)));
                expect(pool.Size(b) >= kBlockSizeMin);
                uint32_t fli, sli;
                MappingInsert(pool.Size(b), fli, sli);
                expect(fli == fl && sli == sl);
                b = pool.Get(b, kOffNextFree);
            }
        }
    }
    // The physical chain: flags of neighbours agree and no two free blocks touch.
    bool prevFree = false;
    for (uint32_t b = kFirstBlock; !pool.IsLast(b); b = pool.Next(b))
    {
        // The first block has no predecessor, so prevFree starts false; each block's flag must
        // match the state of the block before it.
        expect(pool.IsPrevFree(b) == prevFree);
        if (prevFree)
            expect(!pool.IsFree(b));
        prevFree = pool.IsFree(b);
    }
    return status;
}
