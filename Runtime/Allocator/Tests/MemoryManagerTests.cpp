/*
 * Tests of the memory manager's routing by label, its behaviour before set-up and after shut-down,
 * its out-of-memory handling, and the global new and delete that go through the process's manager.
 * The fixture builds a manager inside its own buffer with CreateInArea, so each test starts
 * inactive, with every label served by the fallback heap. ThreadInitializeMain turns on the named
 * allocators, and ThreadCleanupMain returns every label to the fallback heap. Because the manager
 * lives in that buffer, its destructor is run by hand rather than through delete. The tests
 * without the fixture use process-wide state: the out-of-memory handler, the allocation registry
 * and GetMemoryManager().
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/Tests/CapturedMessages.h"

namespace
{
// A manager of the test's own, in an area of the engine's size, so that the process's manager is left alone.
class LocalMemoryManager : public ::testing::Test
{
protected:
    // A null result means the area could not hold the manager; the last overview test shows this
    // for a 64-byte area.
    void SetUp() override
    {
        InitializeMemoryLabels();
        m_Manager = MemoryManager::CreateInArea(m_Area, sizeof(m_Area));
        ASSERT_NE(nullptr, m_Manager);
    }
    // Shut down only if the test left the manager active, so tests that already called
    // ThreadCleanupMain, or that rebuilt an inactive manager, are not cleaned up twice; then
    // destroy it in place, since m_Area owns the storage.
    void TearDown() override
    {
        if (m_Manager->IsActive())
            m_Manager->ThreadCleanupMain();
        m_Manager->~MemoryManager();
    }
    // Returns "none" instead of dereferencing null, so a stray pointer fails a string comparison
    // rather than crashing the test.
    const char* OwnerName(const void* block)
    {
        BaseAllocator* owner = m_Manager->GetAllocatorContainingPtr(block);
        return owner ? owner->GetName() : "none";
    }

    // The whole static area is a member, so each fixture object is at least kStaticAreaSize bytes;
    // the 16-byte alignment is what CreateInArea is given to build in.
    alignas(16) unsigned char m_Area[MemoryManager::kStaticAreaSize];
    MemoryManager* m_Manager = nullptr;
};

// Counts calls of the handler installed in the out-of-memory test, which resets it to zero before
// relying on it.
int g_OutOfMemoryCalls = 0;
void CountOutOfMemory()
{
    ++g_OutOfMemoryCalls;
}
} // namespace

// Even the temporary label goes to the fallback heap before set-up. The texture block is freed
// under kMemDefault and used bytes still drop to zero, so the owner is found from the pointer, not
// from the label.
TEST_F(LocalMemoryManager, BeforeSetUpEveryLabelIsServedByTheFallbackHeap)
{
    EXPECT_FALSE(m_Manager->IsActive());
    EXPECT_STREQ("ALLOC_FALLBACK", m_Manager->GetAllocator(kMemTexture)->GetName());
    void* texture = m_Manager->Allocate(64, 16, kMemTexture, 0, "", __LINE__);
    void* temp = m_Manager->Allocate(64, 16, kMemTempAlloc, 0, "", __LINE__);
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(texture));
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(temp));
    m_Manager->Deallocate(texture, kMemDefault);
    m_Manager->Deallocate(temp, kMemTempAlloc);
    EXPECT_EQ(0u, m_Manager->GetFallbackAllocator()->GetUsedBytes());
}

// Before set-up, freeing a pointer no allocator holds prints nothing and leaves the live 64-byte
// block counted; the real block is then freed under a mismatched label and still released.
TEST_F(LocalMemoryManager, BeforeSetUpAFreeOfMemoryNoAllocatorHoldsIsIgnored)
{
    void* block = m_Manager->Allocate(64, 16, kMemDefault, 0, "", __LINE__);
    alignas(16) unsigned char notOurs[64] = {};
    CapturedMessages messages;
    m_Manager->Deallocate(notOurs + 32, kMemDefault);
    EXPECT_TRUE(messages.lines().empty());
    EXPECT_EQ(64u, m_Manager->GetFallbackAllocator()->GetUsedBytes());
    m_Manager->Deallocate(block, kMemTexture);
    EXPECT_EQ(0u, m_Manager->GetFallbackAllocator()->GetUsedBytes());
}

// Each route is checked twice: by what GetAllocator names for the label and by which allocator
// actually contains a fresh block. kMemStaticString stays on the fallback heap even after set-up.
// Labels at kMemLabelCount or above have no allocator and are named "Custom", yet allocating under
// 120 is served by ALLOC_DEFAULT.
TEST_F(LocalMemoryManager, LabelsAreRoutedToTheirAllocators)
{
    m_Manager->ThreadInitializeMain();
    ASSERT_TRUE(m_Manager->IsActive());
    ASSERT_EQ(5, m_Manager->GetAllocatorCount()); // every placement fitted the engine's area
    const struct
    {
        MemoryLabel label;
        const char* allocator;
    } routes[] = {
        {kMemDefault, "ALLOC_DEFAULT"},      {kMemPhysics, "ALLOC_DEFAULT"},
        {kMemWinRTTLS, "ALLOC_DEFAULT"},     {kMemTempAlloc, "ALLOC_TEMP_THREAD"},
        {kMemStaticString, "ALLOC_FALLBACK"}, {kMemNewDelete, "IOS new_delete"},
        {kMemDynamicGeometry, "ALLOC_GFX"},  {kMemVertexData, "ALLOC_GFX"},
        {kMemImmediateGeometry, "ALLOC_GFX"}, {kMemGeometry, "ALLOC_GFX"},
        {kMemBatchedGeometry, "ALLOC_GFX"},  {kMemTexture, "ALLOC_GFX"},
        {kMemTextureCache, "ALLOC_DEFAULT"}, {kMemBaseObject, "ALLOC_GAMEOBJECT"},
        {kMemProfiler, "ALLOC_PROFILER"},    {kMemMemoryProfiler, "ALLOC_PROFILER"},
        {kMemMemoryProfilerString, "ALLOC_PROFILER"},
    };
    for (const auto& route : routes)
    {
        EXPECT_STREQ(route.allocator, m_Manager->GetAllocator(route.label)->GetName()) << GetMemoryLabelName(route.label);
        void* block = m_Manager->Allocate(40, 16, route.label, 0, "", __LINE__);
        EXPECT_STREQ(route.allocator, OwnerName(block)) << GetMemoryLabelName(route.label);
        m_Manager->Deallocate(block, route.label);
    }
    EXPECT_EQ(nullptr, m_Manager->GetAllocator(static_cast<MemoryLabel>(kMemLabelCount)));
    EXPECT_STREQ("Custom", GetMemoryLabelName(static_cast<MemoryLabel>(kMemLabelCount)));
    void* custom = m_Manager->Allocate(40, 16, static_cast<MemoryLabel>(120), 0, "", __LINE__);
    EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(custom));
    m_Manager->Deallocate(custom, static_cast<MemoryLabel>(120));
}

// Alignments below 16, including 0, are raised to 16, and larger powers of two are kept; for
// example, asking for 4 must give an address divisible by 16. The labels cover the default,
// temporary, new/delete and fallback-served paths.
TEST_F(LocalMemoryManager, AlignmentsAreRoundedUpToSixteen)
{
    m_Manager->ThreadInitializeMain();
    const struct
    {
        size_t asked, served;
    } cases[] = {{0, 16}, {1, 16}, {4, 16}, {16, 16}, {32, 32}, {64, 64}, {4096, 4096}};
    for (MemoryLabel label : {kMemDefault, kMemTempAlloc, kMemNewDelete, kMemStaticString})
    {
        for (const auto& c : cases)
        {
            void* block = m_Manager->Allocate(24, c.asked, label, 0, "", __LINE__);
            EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % c.served)
                << GetMemoryLabelName(label) << " " << c.asked;
            m_Manager->Deallocate(block, label);
        }
    }
}

// Used bytes equal exactly the 1000 requested, and freeing under kMemDefault still reaches
// ALLOC_GFX through the owner lookup.
TEST_F(LocalMemoryManager, FreesUnderAnotherLabelAreFoundThroughTheOwner)
{
    m_Manager->ThreadInitializeMain();
    BaseAllocator* gfx = m_Manager->GetAllocator(kMemTexture);
    void* texture = m_Manager->Allocate(1000, 16, kMemTexture, 0, "", __LINE__);
    EXPECT_EQ(1000u, gfx->GetUsedBytes());
    m_Manager->Deallocate(texture, kMemDefault);
    EXPECT_EQ(0u, gfx->GetUsedBytes());

    // A block of the fallback heap from before set-up is freed by the fallback heap.
    MemoryManager* manager = m_Manager;
    // After shut-down, new_delete requests land on the fallback heap; the manager is then
    // destroyed with that block still live and rebuilt inactive, so TearDown only runs the
    // destructor.
    manager->ThreadCleanupMain();
    void* early = manager->Allocate(80, 16, kMemNewDelete, 0, "", __LINE__);
    EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(early));
    manager->~MemoryManager();
    m_Manager = MemoryManager::CreateInArea(m_Area, sizeof(m_Area));
}

// A pre-set-up fallback block reallocated after set-up moves to the label's allocator with its
// bytes, and the fallback heap's used count returning to zero shows the old block was released.
TEST_F(LocalMemoryManager, BlocksOfTheFallbackHeapMoveWhenReallocatedAfterSetUp)
{
    char* early = static_cast<char*>(m_Manager->Allocate(100, 16, kMemTexture, 0, "", __LINE__));
    memset(early, 3, 100);
    m_Manager->ThreadInitializeMain();
    char* moved = static_cast<char*>(m_Manager->Reallocate(early, 300, 16, kMemTexture, 0, "", __LINE__));
    EXPECT_STREQ("ALLOC_GFX", OwnerName(moved));
    EXPECT_EQ(3, moved[99]);
    EXPECT_EQ(0u, m_Manager->GetFallbackAllocator()->GetUsedBytes());

    // The same for a block of the global new/delete heap reallocated under another label.
    char* fromNew = static_cast<char*>(m_Manager->Allocate(64, 16, kMemNewDelete, 0, "", __LINE__));
    EXPECT_STREQ("IOS new_delete", OwnerName(fromNew));
    strcpy(fromNew, "contents survive the move");
    char* asTexture = static_cast<char*>(m_Manager->Reallocate(fromNew, 128, 16, kMemTexture, 0, "", __LINE__));
    EXPECT_STREQ("ALLOC_GFX", OwnerName(asTexture));
    EXPECT_STREQ("contents survive the move", asTexture);
    m_Manager->Deallocate(asTexture, kMemTexture);
    m_Manager->Deallocate(moved, kMemTexture);
}

// The temporary allocator reports the main thread's stack size as reserved right after set-up.
TEST_F(LocalMemoryManager, TemporaryBlocksUseTheThreadStackOrFallBackToDefault)
{
    m_Manager->ThreadInitializeMain();
    BaseAllocator* temp = m_Manager->GetTempAllocator();
    EXPECT_EQ(MemoryManager::kMainThreadTempSize, temp->GetReservedBytes());
    char* block = static_cast<char*>(m_Manager->Allocate(100, 16, kMemTempAlloc, 0, "", __LINE__));
    EXPECT_EQ(temp, m_Manager->GetAllocatorContainingPtr(block));
    memset(block, 4, 100);

    // Growing past the stack: the block leaves the buffer with its contents.
    char* grown = static_cast<char*>(
        m_Manager->Reallocate(block, MemoryManager::kMainThreadTempSize * 2, 16, kMemTempAlloc, 0, "", __LINE__));
    // Twice the stack size cannot fit in the buffer, so the reallocation must move the block
    // elsewhere, and byte 99 proves the copy.
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(4, grown[99]);
    m_Manager->Deallocate(grown, kMemTempAlloc);
    EXPECT_EQ(0u, temp->GetUsedBytes());

    // In another thread, a temporary request before ThreadInitialize goes to ALLOC_DEFAULT.
    // Afterwards the same temp allocator's reserved bytes grow by kThreadTempSize, so one
    // allocator accounts for every thread's stack.
    std::thread other([this] {
        // A thread that never set up its stack is served by "ALLOC_DEFAULT".
        void* untracked = m_Manager->Allocate(100, 16, kMemTempAlloc, 0, "", __LINE__);
        EXPECT_STREQ("ALLOC_DEFAULT", OwnerName(untracked));
        m_Manager->Deallocate(untracked, kMemTempAlloc);

        m_Manager->ThreadInitialize();
        void* onStack = m_Manager->Allocate(100, 16, kMemTempAlloc, 0, "", __LINE__);
        EXPECT_STREQ("ALLOC_TEMP_THREAD", OwnerName(onStack));
        EXPECT_EQ(MemoryManager::kMainThreadTempSize + MemoryManager::kThreadTempSize,
                  m_Manager->GetTempAllocator()->GetReservedBytes());
        m_Manager->Deallocate(onStack, kMemTempAlloc);
        m_Manager->ThreadCleanup();
        EXPECT_TRUE(m_Manager->IsActive()); // only the main thread's clean-up shuts down
    });
    other.join();
    // After the other thread's ThreadCleanup and join, its stack is no longer counted.
    EXPECT_EQ(MemoryManager::kMainThreadTempSize, temp->GetReservedBytes());
}

// FrameMaintenance is called with both argument values on the active manager before shut-down.
// After shut-down there are no registered allocators, no temp allocator, and every label,
// temporary included, is served and freed by the fallback heap.
TEST_F(LocalMemoryManager, ShutDownReturnsEveryLabelToTheFallbackHeap)
{
    m_Manager->ThreadInitializeMain();
    m_Manager->FrameMaintenance(false);
    m_Manager->FrameMaintenance(true);
    m_Manager->ThreadCleanupMain();
    EXPECT_FALSE(m_Manager->IsActive());
    EXPECT_EQ(0, m_Manager->GetAllocatorCount());
    EXPECT_EQ(nullptr, m_Manager->GetTempAllocator());
    for (MemoryLabel label : {kMemDefault, kMemTexture, kMemTempAlloc, kMemNewDelete})
    {
        EXPECT_STREQ("ALLOC_FALLBACK", m_Manager->GetAllocator(label)->GetName());
        void* block = m_Manager->Allocate(16, 16, label, 0, "", __LINE__);
        EXPECT_STREQ("ALLOC_FALLBACK", OwnerName(block));
        m_Manager->Deallocate(block, label);
    }
}

// Once active, a foreign free is reported with the label's name and ignored; a foreign
// reallocation is reported too and returns null.
TEST_F(LocalMemoryManager, FreeingMemoryThatNoAllocatorHoldsIsReportedAndIgnored)
{
    m_Manager->ThreadInitializeMain();
    alignas(16) unsigned char notOurs[64] = {};
    CapturedMessages messages;
    m_Manager->Deallocate(notOurs + 32, kMemTexture);
    EXPECT_TRUE(messages.Contains("Freeing memory that no allocator holds"));
    EXPECT_TRUE(messages.Contains("label Texture"));
    messages.clear();
    EXPECT_EQ(nullptr, m_Manager->Reallocate(notOurs + 32, 100, 16, kMemDefault, 0, "", __LINE__));
    EXPECT_TRUE(messages.Contains("Reallocating memory that no allocator holds"));
}

// The handler is process-wide and is cleared at the end, so later tests get the default behaviour
// of stopping the process. 1 << 40 is 1099511627776 bytes, the figure in the report.
TEST_F(LocalMemoryManager, ExhaustedAllocationsPrintTheReportOrReturnNullSilently)
{
    m_Manager->ThreadInitializeMain();
    MemoryManager::SetOutOfMemoryHandler(&CountOutOfMemory);
    g_OutOfMemoryCalls = 0;
    const size_t tooLarge = size_t(1) << 40;
    {
        CapturedMessages messages;
        // With kAllocateOptionReturnNullIfOutOfMemory, the failure yields null with no message and
        // no handler call.
        EXPECT_EQ(nullptr, m_Manager->Allocate(tooLarge, 16, kMemNewDelete, kAllocateOptionReturnNullIfOutOfMemory,
                                               "", 0));
        EXPECT_TRUE(messages.lines().empty());
        EXPECT_EQ(0, g_OutOfMemoryCalls);

        // Without the option, the handler runs once and the report shows the alignment already
        // raised from 4 to 16, the label, the call site and an overview of the five allocators,
        // but not the fallback heap.
        EXPECT_EQ(nullptr, m_Manager->Allocate(tooLarge, 4, kMemTexture, 0, "Texture.cpp", 42));
        EXPECT_EQ(1, g_OutOfMemoryCalls);
        std::string report = messages.all();
        EXPECT_NE(std::string::npos, report.find("Could not allocate memory: System out of memory!\n"
                                                 "Trying to allocate: 1099511627776B with 16 alignment. "
                                                 "MemoryLabel: Texture\n"
                                                 "Allocation happend at: Line:42 in Texture.cpp\n"
                                                 "Memory overview\n\n"));
        for (const char* name : {"ALLOC_DEFAULT", "IOS new_delete", "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER"})
            EXPECT_NE(std::string::npos, report.find(std::string("\n[ ") + name + " ] used: ")) << name;
        EXPECT_EQ(std::string::npos, report.find("ALLOC_FALLBACK"));

        // A failed reallocation reports the same way and keeps the old block.
        void* block = m_Manager->Allocate(10, 16, kMemDefault, 0, "", __LINE__);
        EXPECT_EQ(nullptr, m_Manager->Reallocate(block, tooLarge, 16, kMemDefault, 0, "", 0));
        EXPECT_EQ(2, g_OutOfMemoryCalls);
        EXPECT_TRUE(m_Manager->GetAllocator(kMemDefault)->Contains(block));
        m_Manager->Deallocate(block, kMemDefault);
    }
    MemoryManager::SetOutOfMemoryHandler(nullptr);
}

// Keeps the compiler from dropping an allocation whose result is unused.
char* volatile g_OutOfMemorySink = nullptr;

TEST(MemoryManager, OutOfMemoryStopsTheProcessByDefault)
{
    // Death tests in "threadsafe" style run the statement in a freshly started copy of the test
    // binary; the empty matcher accepts any output, since the report is not written to standard
    // error.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(AllocateWithLabel(size_t(1) << 40, kMemTexture, 16, "", __LINE__), "");
    EXPECT_DEATH(g_OutOfMemorySink = new char[size_t(1) << 41], ""); // the report goes to standard output
}

// Before set-up the overview has only its heading, as no allocators are registered. After a
// 1000-byte block is allocated and freed, ALLOC_GAMEOBJECT shows zero used, a peak of 1000 and
// zero reserved.
TEST(MemoryManager, OverviewListsTheRegisteredAllocators)
{
    alignas(16) unsigned char area[MemoryManager::kStaticAreaSize];
    MemoryManager* manager = MemoryManager::CreateInArea(area, sizeof(area));
    std::string text;
    manager->GetMemoryOverview(text);
    EXPECT_EQ("Memory overview\n\n", text);
    manager->ThreadInitializeMain();
    void* block = manager->Allocate(1000, 16, kMemBaseObject, 0, "", __LINE__);
    manager->Deallocate(block, kMemBaseObject);
    text.clear();
    manager->GetMemoryOverview(text);
    EXPECT_NE(std::string::npos, text.find("\n[ ALLOC_GAMEOBJECT ] used: 0B | peak: 1000B | reserved: 0B \n"));
    manager->ThreadCleanupMain();
    manager->~MemoryManager();

    // An area too small for the manager yields none; one too small for the allocators leaves them out.
    EXPECT_EQ(nullptr, MemoryManager::CreateInArea(area, 64));
}

// The registry is keyed by address; a second registration of the same key is reported and keeps
// the first size, 128. Unregistering an unknown key or null leaves the existing entry in place.
TEST(MemoryManager, RegistryKeepsTheFirstEntryOfAKey)
{
    int key = 0;
    CapturedMessages messages;
    MemoryManager::RegisterAllocation(&key, 128, nullptr, "Buffers.cpp", 10);
    MemoryManager::RegisterAllocation(&key, 256, nullptr, "Textures.cpp", 20);
    EXPECT_TRUE(messages.Contains("already registered @ Buffers.cpp:l10 size 128; now calling from Textures.cpp:l20 "
                                  "size 256?"));
    size_t size = 0;
    EXPECT_TRUE(MemoryManager::IsAllocationRegistered(&key, &size));
    EXPECT_EQ(128u, size);
    int unknown = 0;
    MemoryManager::UnregisterAllocation(&unknown);
    MemoryManager::UnregisterAllocation(nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocationRegistered(&key));
    MemoryManager::UnregisterAllocation(&key);
    EXPECT_FALSE(MemoryManager::IsAllocationRegistered(&key));
}

// Two zero-byte operator new calls return distinct blocks, each recorded by its owner as 4 bytes.
// Both the string object and its separately allocated 100-character buffer belong to some
// allocator, and an over-aligned type gets its 64-byte alignment.
TEST(MemoryManager, GlobalNewAndDeleteGoThroughTheManager)
{
    MemoryManager& manager = GetMemoryManager();
    char* zero1 = static_cast<char*>(operator new(0));
    char* zero2 = static_cast<char*>(operator new(0));
    EXPECT_NE(zero1, zero2);
    BaseAllocator* owner = manager.GetAllocatorContainingPtr(zero1);
    ASSERT_NE(nullptr, owner);
    EXPECT_EQ(4u, owner->GetPtrSize(zero1));
    operator delete(zero1);
    operator delete(zero2);

    std::string* text = new std::string(100, 'x');
    EXPECT_NE(nullptr, manager.GetAllocatorContainingPtr(text));
    EXPECT_NE(nullptr, manager.GetAllocatorContainingPtr(text->data()));
    delete text;

    struct alignas(64) Wide
    {
        char bytes[64];
    };
    Wide* wide = new Wide;
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(wide) % 64);
    delete wide;
}

// Four threads mix allocations and frees through global new[] and delete[]. Each fills its blocks
// with its own byte, t + 1, so a block handed to two threads at once, or overwritten by another,
// shows up as corruption when checked before freeing.
TEST(MemoryManager, GlobalNewAndDeleteAreSafeFromManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> corrupted{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([t, &corrupted] {
            std::vector<std::pair<unsigned char*, size_t>> live;
            uint32_t seed = 77 + t;
            for (int i = 0; i < 20000; ++i)
            {
                // A linear congruential step modulo 2^32; different bits of the seed pick the
                // action, the size and the victim.
                seed = seed * 1664525u + 1013904223u;
                // With fewer than 64 live blocks, two residues out of three allocate, sized 1 to
                // 700 bytes; otherwise a random live block is verified and freed.
                if (live.size() < 64 && (seed >> 16) % 3 != 0)
                {
                    size_t size = 1 + (seed >> 8) % 700;
                    unsigned char* block = new unsigned char[size];
                    memset(block, t + 1, size);
                    live.emplace_back(block, size);
                }
                else if (!live.empty())
                {
                    size_t index = (seed >> 4) % live.size();
                    for (size_t b = 0; b < live[index].second; ++b)
                        if (live[index].first[b] != t + 1)
                            ++corrupted;
                    delete[] live[index].first;
                    // Moving the last entry into the freed slot removes it without shifting the
                    // rest of the vector.
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (auto& entry : live)
                delete[] entry.first;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, corrupted.load());
    // The fallback heap's integrity check runs after all threads have joined.
    EXPECT_TRUE(GetMemoryManager().GetFallbackAllocator()->CheckIntegrity());
}
