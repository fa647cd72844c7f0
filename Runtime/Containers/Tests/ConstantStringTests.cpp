/*
 * Tests ConstantString's two kinds of storage. Texts found in the common table are shared and not
 * owned. Any other text becomes a heap copy with a reference count, which copy construction,
 * assignment and destruction move up and down. The fallback allocator's used-byte count shows when
 * that copy is taken and when it is given back. The last two tests push the count past 16 bits and
 * copy handles on several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/ConstantString.h"

TEST(ConstantString, CommonTextsAreSharedAndOthersAreCountedHeapCopies)
{
    ConstantString empty;
    EXPECT_STREQ("", empty.c_str());
    // The empty text is served without a heap copy of its own.
    EXPECT_FALSE(empty.owns_string());
    EXPECT_EQ(2, GetCommonStringCount());

    ConstantString textMesh("TextMesh", kMemString);
    // A different memory label still yields the shared table entry.
    ConstantString textMesh2("TextMesh", kMemTexture);
    EXPECT_FALSE(textMesh.owns_string());
    EXPECT_EQ(textMesh.c_str(), textMesh2.c_str()); // the very same table entry

    BaseAllocator* fallback = GetMemoryManager().GetFallbackAllocator();
    // The test expects this byte count to rise while an owned copy exists and to return to this
    // value once the last handle lets go.
    size_t before = fallback->GetUsedBytes();
    {
        ConstantString mesh("Mesh", kMemTexture);
        EXPECT_TRUE(mesh.owns_string());
        EXPECT_EQ(1u, mesh.GetRefCount());
        EXPECT_STREQ("Mesh", mesh.c_str());
        EXPECT_GT(fallback->GetUsedBytes(), before);
        {
            ConstantString copy(mesh);
            EXPECT_EQ(2u, mesh.GetRefCount());
            EXPECT_EQ(mesh.c_str(), copy.c_str());
            ConstantString assigned;
            assigned = copy;
            EXPECT_EQ(3u, mesh.GetRefCount());
            assigned = assigned; // self-assignment keeps the count
            EXPECT_EQ(3u, mesh.GetRefCount());
        }
        EXPECT_EQ(1u, mesh.GetRefCount());
        EXPECT_TRUE(mesh == "Mesh");
        // Equality holds both against a plain C string and against a separate handle made from the
        // same text under another label.
        EXPECT_TRUE(mesh == ConstantString("Mesh", kMemString));

        mesh.assign("TextMesh", kMemTexture); // releasing the last handle frees the copy
        EXPECT_FALSE(mesh.owns_string());
        EXPECT_EQ(before, fallback->GetUsedBytes());
    }
    ConstantString released("Other", kMemString);
    // cleanup lets go of the copy at once and leaves the handle reading as the empty text, so the
    // used bytes return to their starting value.
    released.cleanup();
    EXPECT_STREQ("", released.c_str());
    EXPECT_EQ(before, fallback->GetUsedBytes());
}

TEST(ConstantString, CountsBeyondSixteenBitsDoNotWrapIntoAnEarlyFree)
{
    ConstantString original("a name shared very widely", kMemString);
    // 70000 copies take the count above 65535. If the count wrapped, clearing the copies would
    // bring it to zero and free text that original still holds.
    std::vector<ConstantString> copies(70000, original);
    EXPECT_EQ(70001u, original.GetRefCount());
    copies.clear();
    EXPECT_EQ(1u, original.GetRefCount());
    EXPECT_STREQ("a name shared very widely", original.c_str());
}

TEST(ConstantString, HandlesAreCopiedAndReleasedOnManyThreads)
{
    ConstantString shared("shared between threads", kMemString);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Each of the four threads copy-constructs and copy-assigns 20000 times. The final count
        // of 1 holds only if no increment or decrement is lost.
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i)
            {
                ConstantString copy(shared);
                ConstantString other;
                other = copy;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1u, shared.GetRefCount());
}
