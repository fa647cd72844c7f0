// MemoryManager: routes every allocation by its label to one of a handful of allocators, keeps a per-thread
// temporary allocator, reports exhausted allocations with a memory overview, and keeps a registry of memory owned
// outside the allocators (graphics buffers and textures).
// It is built on first use (GetMemoryManager), long before the engine starts, and serves everything from its
// fallback heap until ThreadInitializeMain sets up the real allocators. The manager and its allocators live in a
// static placement area, so setting them up allocates nothing.
// Threads: the manager takes no lock. The label table and the allocator list change only on the main thread during
// set-up and shut-down; each allocator guards its own state; the registry has its own mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Allocator/MemoryLabels.h"

class BaseAllocator;
class DynamicHeapAllocator;
class StackAllocator;
template <class U>
class TLSAllocator;

class MemoryManager
{
public:
    enum { kMaxAllocators = 16 };
    static constexpr size_t kFallbackPoolSize = 1048576;
    static constexpr size_t kMainThreadTempSize = 131072;
    static constexpr size_t kThreadTempSize = 65536;
    // Room for the manager and every allocator it creates (the engine's own area; tests may pass their own).
    static constexpr size_t kStaticAreaSize = 4100;

    // Places a manager (with its fallback heap) at the start of area; the allocators it creates later follow it.
    // Null when the area is too small for the manager itself.
    static MemoryManager* CreateInArea(void* area, size_t areaSize);
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    // Unless options has kAllocateOptionReturnNullIfOutOfMemory, a failure prints the out-of-memory report and
    // stops the process. Alignments are rounded up to a multiple of 16.
    void* Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file, int line);
    void* Reallocate(void* block, size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                     int line);
    void Deallocate(void* block, MemoryLabel label);
    void DeallocateFromOwner(void* block);

    // Null for labels outside the table.
    BaseAllocator* GetAllocator(MemoryLabel label) const;
    BaseAllocator* GetAllocatorContainingPtr(const void* block);
    BaseAllocator* GetFallbackAllocator() const;
    BaseAllocator* GetTempAllocator() const;
    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAt(int index) const;
    bool IsActive() const { return m_IsActive; }

    // Per-thread set-up (stack size 0 for the default) and tear-down; the main thread's first call builds the
    // allocators and its tear-down returns the manager to the fallback heap.
    void ThreadInitialize(size_t stackSize = 0);
    void ThreadCleanup();
    void ThreadInitializeMain() { ThreadInitialize(0); }
    void ThreadCleanupMain() { ThreadCleanup(); }
    void FrameMaintenance(bool shuttingDown);
    // Called before and after unloading unused assets; no allocator has anything to do there.
    void BeforeUnloadUnusedAssets() {}
    void AfterUnloadUnusedAssets() {}

    void GetMemoryOverview(std::string& text) const;
    std::string BuildOutOfMemoryReport(size_t size, size_t alignment, MemoryLabel label, int line,
                                       const char* file) const;

    // Registry of memory owned outside the allocators; owner 0 means the key itself.
    static void RegisterAllocation(const void* key, size_t size, const void* owner, const char* file, int line);
    static void UnregisterAllocation(const void* key);
    // The source position is accepted for callers that pass it; only the key matters.
    static void UnregisterAllocation(const void* key, const char*, int) { UnregisterAllocation(key); }
    static bool IsAllocationRegistered(const void* key, size_t* size = nullptr);

    // What happens after the out-of-memory report. The default stops the process; a test may install a handler
    // that returns, and the failed request then yields null.
    typedef void (*OutOfMemoryHandler)();
    static void SetOutOfMemoryHandler(OutOfMemoryHandler handler);

private:
    MemoryManager(char* areaEnd, char* areaCursor);
    template <class T, class... Args>
    T* Place(Args&&... args);
    void InitializeAllocators();
    void OutOfMemoryError(size_t size, size_t alignment, MemoryLabel label, int line, const char* file);
    BaseAllocator* RouteLabel(MemoryLabel label) const;
    void ReportUnknownFree(const void* block, MemoryLabel label);

    TLSAllocator<StackAllocator>* m_TempAllocator;
    DynamicHeapAllocator* m_FallbackAllocator;
    BaseAllocator* m_Allocators[kMaxAllocators];
    int m_NumAllocators;
    bool m_AllocatorsInitialized;
    bool m_IsActive;
    BaseAllocator* m_AllocatorMap[kMemLabelCount];
    char* m_AreaCursor;
    char* m_AreaEnd;
};

// The process's manager, built on the first call (which also sets the label variables).
MemoryManager& GetMemoryManager();
