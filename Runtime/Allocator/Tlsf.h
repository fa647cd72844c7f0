// Two-level segregated fit: constant-time allocation inside one memory pool (the dynamic heap's pools).
// 4-byte alignment; 32 second-level lists per first-level class; first-level classes from 128 bytes (smaller blocks
// in 32 linear classes of 4 bytes) up to 2^30-byte blocks; smallest block 12 bytes; one 32-bit size word per block
// (bit 0: the block is free, bit 1: the previous block is free). Links are 32-bit offsets from the pool start, so
// the layout is the same with 4- and 8-byte pointers. The control structure lives at the start of the pool.
#pragma once

#include <cstddef>

typedef void* tlsf_t;
typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);

enum
{
    kTlsfMinPoolSize = 3208,
    kTlsfMaxPoolSize = 1073745020,
};

// Null (with a message on standard output) when bytes lies outside [kTlsfMinPoolSize, kTlsfMaxPoolSize].
tlsf_t tlsf_create(void* mem, size_t bytes);
void* tlsf_malloc(tlsf_t tlsf, size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);
// In place when the next block is free and large enough (or when shrinking), else allocate, copy and free.
// Null when no block can be had; the old block is untouched then.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t size);
// Only the in-place part of tlsf_realloc: false (and nothing changed) when the block cannot be resized in place.
bool tlsf_resize_in_place(tlsf_t tlsf, void* ptr, size_t size);
// The usable size of a block: its size word without the two flag bits.
inline size_t tlsf_block_size(const void* ptr)
{
    if (!ptr)
        return 0;
    unsigned int word;
    __builtin_memcpy(&word, static_cast<const unsigned char*>(ptr) - 4, 4);
    return word & ~3u;
}
// Calls walker (or the default printing walker when null) with every block of the pool, in address order.
void tlsf_walk_pool(tlsf_t tlsf, tlsf_walker walker, void* user);
// The number of inconsistencies found in the control structure and the blocks; 0 for a sound pool.
int tlsf_check(tlsf_t tlsf);
