// The memory manager: construction in the static area, set-up and tear-down of the allocators, routing by label,
// the out-of-memory report, the memory overview and the allocation registry. The labelled entry points are at
// the end of the file.
#include "Runtime/Allocator/MemoryManager.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "Runtime/Allocator/CorvaneDefaultAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
// Gives the smallest multiple of 16 at or above the request. For example, 0 becomes 1 and then 16,
// 8 gives (7|15)+1 = 16, 24 gives (23|15)+1 = 32, and 48 stays 48. Allocate and Reallocate both
// pass their alignment through here first.
size_t RoundAlignment(size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    return ((alignment - 1) | 15) + 1;
}

// The default out-of-memory handler. SetOutOfMemoryHandler also puts it back when it is given
// null.
void StopProcess()
{
    abort();
}

// Atomic, so a handler set on one thread is seen by a failing allocation on another thread.
std::atomic<MemoryManager::OutOfMemoryHandler> g_OutOfMemoryHandler{&StopProcess};
} // namespace

// --- construction -------------------------------------------------------------------------------------------------

template <class T, class... Args>
T* MemoryManager::Place(Args&&... args)
{
    // Bump allocation in the static area. The cursor is rounded up to T's alignment (a cursor
    // ending in 0x04 with alignof 8 moves to 0x08), and T must then fit before m_AreaEnd. When it
    // does not fit, the result is null and the cursor is left where it was, and the callers below
    // treat that allocator as absent.
    uintptr_t at = (reinterpret_cast<uintptr_t>(m_AreaCursor) + alignof(T) - 1) & ~uintptr_t(alignof(T) - 1);
    if (at + sizeof(T) > reinterpret_cast<uintptr_t>(m_AreaEnd))
        return nullptr;
    m_AreaCursor = reinterpret_cast<char*>(at + sizeof(T));
    return new (reinterpret_cast<void*>(at)) T(std::forward<Args>(args)...);
}

MemoryManager* MemoryManager::CreateInArea(void* area, size_t areaSize)
{
    // The manager sits at the first suitably aligned address in the area, and its cursor starts
    // right after it. The fallback heap its constructor places, and the allocators placed later,
    // follow it in the same area.
    uintptr_t at = (reinterpret_cast<uintptr_t>(area) + alignof(MemoryManager) - 1) &
                   ~uintptr_t(alignof(MemoryManager) - 1);
    char* end = static_cast<char*>(area) + areaSize;
    if (at + sizeof(MemoryManager) > reinterpret_cast<uintptr_t>(end))
        return nullptr;
    return new (reinterpret_cast<void*>(at)) MemoryManager(end, reinterpret_cast<char*>(at + sizeof(MemoryManager)));
}

MemoryManager::MemoryManager(char* areaEnd, char* areaCursor)
    : m_TempAllocator(nullptr)
    , m_FallbackAllocator(nullptr)
    , m_NumAllocators(0)
    , m_AllocatorsInitialized(false)
    , m_IsActive(false)
    , m_AreaCursor(areaCursor)
    , m_AreaEnd(areaEnd)
{
    for (BaseAllocator*& allocator : m_Allocators)
        allocator = nullptr;
    // The fallback heap is placed first and every label is routed to it. Until
    // InitializeAllocators runs, each in-table label therefore resolves to the fallback heap.
    m_FallbackAllocator = Place<DynamicHeapAllocator>(uint32_t(kFallbackPoolSize), 0, true, "ALLOC_FALLBACK");
    for (BaseAllocator*& routed : m_AllocatorMap)
        routed = m_FallbackAllocator;
}

// Only destructors run, since the objects live in the caller's area and nothing is freed. After
// the main thread's ThreadCleanup, the count is 0 and the temporary pointer is null, so nothing is
// destroyed twice.
MemoryManager::~MemoryManager()
{
    // Only managers of tests are ever destroyed; the process's one lives until the end.
    if (m_TempAllocator)
        m_TempAllocator->~TLSAllocator<StackAllocator>();
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->~BaseAllocator();
    if (m_FallbackAllocator)
        m_FallbackAllocator->~DynamicHeapAllocator();
}

void MemoryManager::InitializeAllocators()
{
    // The temporary allocator is kept out of m_Allocators. The owner search, clean-up and
    // maintenance reach it through m_TempAllocator on its own.
    m_TempAllocator = Place<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD", this);

    // Skips a null (an allocator that did not fit the area) and anything past kMaxAllocators. It
    // returns its argument either way, so route can take the result directly.
    auto add = [this](BaseAllocator* allocator) {
        if (allocator && m_NumAllocators < kMaxAllocators)
            m_Allocators[m_NumAllocators++] = allocator;
        return allocator;
    };
    // A null allocator leaves the label on the route it already had, so labels of an allocator
    // that did not fit stay on the default one.
    auto route = [this](MemoryLabelIdentifier label, BaseAllocator* allocator) {
        if (allocator)
            m_AllocatorMap[label] = allocator;
    };

    // Order matters here. The default allocator first takes every label, and the routes below then
    // overwrite their own labels; filling the map last would undo them.
    BaseAllocator* defaultAllocator = add(Place<CorvaneDefaultAllocator>("ALLOC_DEFAULT"));
    if (defaultAllocator)
        for (BaseAllocator*& routed : m_AllocatorMap)
            routed = defaultAllocator;
    route(kMemTempAllocId, m_TempAllocator);
    route(kMemStaticStringId, m_FallbackAllocator);

    route(kMemNewDeleteId, add(Place<IphoneNewLabelAllocator>()));

    BaseAllocator* gameObject = add(Place<CorvaneDefaultAllocator>("ALLOC_GAMEOBJECT"));
    BaseAllocator* gfx = add(Place<CorvaneDefaultAllocator>("ALLOC_GFX"));
    BaseAllocator* profiler = add(Place<CorvaneDefaultAllocator>("ALLOC_PROFILER"));
    for (MemoryLabelIdentifier label : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId,
                                        kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        route(label, gfx);
    route(kMemBaseObjectId, gameObject);
    for (MemoryLabelIdentifier label : {kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId})
        route(label, profiler);

    // Setting m_IsActive switches Allocate, Deallocate and Reallocate from the fallback-only paths
    // to routing by label.
    m_AllocatorsInitialized = true;
    m_IsActive = true;
}

// --- per-thread set-up and frame maintenance ----------------------------------------------------------------------

void MemoryManager::ThreadInitialize(size_t stackSize)
{
    // By default the main thread's stack is 131072 bytes and other threads get 65536; a nonzero
    // stackSize overrides both.
    size_t defaultSize = kThreadTempSize;
    if (CurrentThreadIsMainThread() && !m_AllocatorsInitialized)
    {
        InitializeAllocators();
        defaultSize = kMainThreadTempSize;
    }
    // A thread keeps the stack it has: a second set-up would lose it.
    if (!m_TempAllocator || m_TempAllocator->GetCurrentAllocator())
        return;
    // The StackAllocator object is not placed in the static area. It comes through Allocate under
    // kMemManager, so each thread's stack object is an ordinary routed block.
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, "", __LINE__);
    if (!memory)
        return;
    StackAllocator* stack = new (memory) StackAllocator(stackSize ? stackSize : defaultSize, "ALLOC_TEMP_THREAD", this);
    // Binds the stack as the calling thread's temporary allocator; the early return above tests
    // this same binding.
    m_TempAllocator->ThreadInitialize(stack);
}

void MemoryManager::ThreadCleanup()
{
    // Every thread runs the per-thread clean-up of each listed allocator and of the temporary one.
    // Only the main thread goes on to tear them down.
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (m_TempAllocator)
        m_TempAllocator->ThreadCleanup();
    if (!CurrentThreadIsMainThread())
        return;

    // Process shut-down: back to the fallback heap. Blocks still held by the destroyed allocators are not freed.
    if (m_TempAllocator)
    {
        m_TempAllocator->~TLSAllocator<StackAllocator>();
        m_TempAllocator = nullptr;
    }
    // Cleared before the allocators are destroyed, so later allocations and frees take the
    // fallback-only paths. m_AllocatorsInitialized stays true and m_TempAllocator becomes null, so
    // a later ThreadInitialize neither rebuilds the allocators nor hands out a stack. The area
    // cursor is not rewound.
    m_IsActive = false;
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        m_Allocators[i]->~BaseAllocator();
        m_Allocators[i] = nullptr;
    }
    m_NumAllocators = 0;
    for (BaseAllocator*& routed : m_AllocatorMap)
        routed = m_FallbackAllocator;
}

void MemoryManager::FrameMaintenance(bool shuttingDown)
{
    // The flag goes to the temporary allocator and then to each listed allocator; the fallback
    // heap gets none.
    if (m_TempAllocator)
        m_TempAllocator->FrameMaintenance(shuttingDown);
    for (int i = 0; i < m_NumAllocators; ++i)
        m_Allocators[i]->FrameMaintenance(shuttingDown);
}

// --- routing ------------------------------------------------------------------------------------------------------

BaseAllocator* MemoryManager::GetAllocator(MemoryLabel label) const
{
    int index = static_cast<int>(label);
    // Negative labels and custom labels (kMemLabelCount and above) get null, which RouteLabel
    // turns into the Default route.
    if (index < 0 || index >= kMemLabelCount)
        return nullptr;
    return m_AllocatorMap[index];
}

// Custom labels have no allocator of their own; their blocks go where "Default" goes.
BaseAllocator* MemoryManager::RouteLabel(MemoryLabel label) const
{
    BaseAllocator* allocator = GetAllocator(label);
    return allocator ? allocator : m_AllocatorMap[kMemDefaultId];
}

BaseAllocator* MemoryManager::GetFallbackAllocator() const
{
    return m_FallbackAllocator;
}

BaseAllocator* MemoryManager::GetTempAllocator() const
{
    return m_TempAllocator;
}

BaseAllocator* MemoryManager::GetAllocatorAt(int index) const
{
    return index >= 0 && index < m_NumAllocators ? m_Allocators[index] : nullptr;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                              int line)
{
    // A request of 4 becomes 16, so every allocator sees an alignment of at least 16.
    alignment = RoundAlignment(alignment);
    void* block = nullptr;
    // Before InitializeAllocators and after the main thread's ThreadCleanup, every label is served
    // by the fallback heap.
    if (!m_IsActive)
    {
        block = m_FallbackAllocator ? m_FallbackAllocator->Allocate(size, static_cast<int>(alignment)) : nullptr;
    }
    else
    {
        // Temp allocations try the thread's stack first. When a thread has no stack, or the stack
        // is full, they take the Default route, and any out-of-memory report then names Default.
        if (label == kMemTempAllocId && m_TempAllocator)
        {
            block = m_TempAllocator->Allocate(size, static_cast<int>(alignment));
            if (block)
                return block;
            label = kMemDefault; // no stack on this thread, or no room even for an overflow block
        }
        block = RouteLabel(label)->Allocate(size, static_cast<int>(alignment));
    }
    // Null is handed back without a report only when the caller asked for it. Otherwise
    // OutOfMemoryError runs, and null comes back only if an installed handler returns.
    if (block || (options & kAllocateOptionReturnNullIfOutOfMemory))
        return block;
    OutOfMemoryError(size, alignment, label, line, file);
    return nullptr;
}

void MemoryManager::Deallocate(void* block, MemoryLabel label)
{
    if (!block)
        return;
    // The label only chooses which allocator is asked first. When that allocator does not own the
    // block, the owner search below still frees it.
    if (m_IsActive)
    {
        if (label == kMemTempAllocId && m_TempAllocator)
        {
            // A Temp-labelled block the stack does not hold, such as one that went to Default
            // because the stack was full, falls through to the owner search.
            if (m_TempAllocator->HoldsBlock(block))
            {
                m_TempAllocator->Deallocate(block);
                return;
            }
        }
        else
        {
            if (RouteLabel(label)->TryDeallocate(block))
                return;
        }
    }
    else if (m_FallbackAllocator && m_FallbackAllocator->TryDeallocate(block))
    {
        // Inactive, the fallback heap is the only owner the search below could find: one lookup instead of two.
        return;
    }
    if (BaseAllocator* owner = GetAllocatorContainingPtr(block))
        owner->Deallocate(block);
    else if (m_IsActive)
        ReportUnknownFree(block, label);
    // Inactive (after shut-down): blocks of the destroyed allocators are let go.
}

// Frees by ownership alone, for callers that do not know the block's label; it always pays for the
// full owner search.
void MemoryManager::DeallocateFromOwner(void* block)
{
    if (!block)
        return;
    if (BaseAllocator* owner = GetAllocatorContainingPtr(block))
        owner->Deallocate(block);
    else if (m_IsActive)
        ReportUnknownFree(block, kMemDefault);
}

// Handing an unknown pointer to the system heap's free would corrupt it when the pointer came from anywhere else.
void MemoryManager::ReportUnknownFree(const void* block, MemoryLabel label)
{
    ErrorString(FormatString("Freeing memory that no allocator holds (%p, label %s); the request is ignored", block,
                             GetMemoryLabelName(label)));
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* block)
{
    if (!block)
        return nullptr;
    // The search goes to the temporary stack first, then the listed allocators usable on this
    // thread, then the fallback heap. The first allocator that claims the block wins.
    if (m_TempAllocator && m_TempAllocator->HoldsBlock(block))
        return m_TempAllocator;
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsAvailableOnThisThread() && allocator->Contains(block))
            return allocator;
    }
    if (m_FallbackAllocator && m_FallbackAllocator->Contains(block))
        return m_FallbackAllocator;
    return nullptr;
}

void* MemoryManager::Reallocate(void* block, size_t size, size_t alignment, MemoryLabel label, int options,
                                const char* file, int line)
{
    // A null block is a plain allocation, and the options still apply.
    if (!block)
        return Allocate(size, alignment, label, options, file, line);
    alignment = RoundAlignment(alignment);
    int align = static_cast<int>(alignment);

    // While inactive, only fallback-heap blocks can be resized. Any other block is refused with an
    // error and null, and the old block is left untouched.
    if (!m_IsActive)
    {
        void* moved = nullptr;
        if (m_FallbackAllocator && m_FallbackAllocator->Contains(block))
        {
            moved = m_FallbackAllocator->Reallocate(block, size, align);
        }
        else
        {
            ErrorString(FormatString("Reallocating memory that no allocator holds (%p); the request is refused", block));
            return nullptr;
        }
        if (!moved && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return moved;
    }

    // A Temp block is resized on the stack when the stack holds it and the resize succeeds.
    // Otherwise the label becomes Default, and unless the Default allocator claims the block, the
    // move path below copies it out.
    if (label == kMemTempAllocId && m_TempAllocator)
    {
        if (m_TempAllocator->HoldsBlock(block))
        {
            if (void* moved = m_TempAllocator->Reallocate(block, size, align))
                return moved;
        }
        label = kMemDefault;
    }

    BaseAllocator* allocator = RouteLabel(label);
    // When the block's owner is the routed allocator, that allocator resizes it and decides on its
    // own whether the block moves.
    if (allocator->Contains(block))
    {
        void* moved = allocator->Reallocate(block, size, align);
        if (!moved && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return moved;
    }

    // The block belongs to another allocator: move it to one of this label.
    BaseAllocator* owner = GetAllocatorContainingPtr(block);
    if (!owner)
    {
        ErrorString(FormatString("Reallocating memory that no allocator holds (%p); the request is refused", block));
        return nullptr;
    }
    // The new block is taken before the old one is freed. If it comes back null (only when the
    // options allow it or a handler returns), the old block stays with its owner.
    void* moved = Allocate(size, alignment, label, options, file, line);
    if (!moved)
        return nullptr;
    size_t oldSize = owner->GetPtrSize(block);
    // Copies the smaller of the two sizes. Growing a 64-byte block to 100 copies 64 bytes;
    // shrinking it to 32 copies 32.
    memcpy(moved, block, oldSize < size ? oldSize : size);
    owner->Deallocate(block);
    return moved;
}

// --- reports ------------------------------------------------------------------------------------------------------

void MemoryManager::GetMemoryOverview(std::string& text) const
{
    // Appends to text rather than replacing it. Only the listed allocators appear, not the
    // temporary stack or the fallback heap.
    text += "Memory overview\n\n";
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        const BaseAllocator* allocator = m_Allocators[i];
        text += FormatString("\n[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n", allocator->GetName(),
                             allocator->GetUsedBytes(), allocator->GetPeakUsedBytes(),
                             allocator->GetReservedBytes());
    }
}

std::string MemoryManager::BuildOutOfMemoryReport(size_t size, size_t alignment, MemoryLabel label, int line,
                                                  const char* file) const
{
    std::string text;
    text.reserve(30720);
    text += "Could not allocate memory: System out of memory!\n";
    text += FormatString("Trying to allocate: %zuB with %d alignment. MemoryLabel: %s\n", size, int(alignment),
                         GetMemoryLabelName(label));
    text += FormatString("Allocation happend at: Line:%d in %s\n", line, file ? file : "");
    GetMemoryOverview(text);
    return text;
}

void MemoryManager::OutOfMemoryError(size_t size, size_t alignment, MemoryLabel label, int line, const char* file)
{
    // The report itself allocates; if that fails too, stop at once instead of recursing.
    static thread_local bool t_Reporting = false;
    if (t_Reporting)
        abort();
    // Set before the report is built, so a failing allocation inside the report takes the abort
    // above.
    t_Reporting = true;
    {
        // The braces end the report string's life before the handler runs, since the handler may
        // never return.
        std::string text = BuildOutOfMemoryReport(size, alignment, label, line, file);
        PrintConsole("%s", text.c_str());
        ReportMessage(text.c_str(), 0, "", 793, kModeFatal);
    }
    // Cleared before the handler is called, so under a handler that returns, a later failure on
    // this thread reports again instead of aborting.
    t_Reporting = false;
    // Callers rely on never seeing null: going on would only crash later, far from the cause.
    g_OutOfMemoryHandler.load()();
}

void MemoryManager::SetOutOfMemoryHandler(OutOfMemoryHandler handler)
{
    // Null restores StopProcess, so the stored handler is never null when OutOfMemoryError calls
    // it.
    g_OutOfMemoryHandler.store(handler ? handler : &StopProcess);
}

// --- allocation registry ------------------------------------------------------------------------------------------

namespace
{
// One registry entry: the size given, the owner (the key itself when none was given), and the
// source position of the registration.
struct RegisteredAllocation
{
    size_t size;
    const void* owner;
    const char* file;
    int line;
};
typedef std::map<const void*, RegisteredAllocation, std::less<const void*>,
                 STLAllocator<std::pair<const void* const, RegisteredAllocation>, kMemMemoryProfilerId>>
    AllocationRegistry;

// Built on first use, like the manager: another static initialiser may register before this file's run.
Mutex& RegistryMutex()
{
    static Mutex mutex;
    return mutex;
}
// Created under the mutex on the first registration and never freed. While it is null, the lookups
// below act as if the registry were empty.
AllocationRegistry* g_Registry = nullptr;
} // namespace

void MemoryManager::RegisterAllocation(const void* key, size_t size, const void* owner, const char* file, int line)
{
    Mutex::AutoLock lock(RegistryMutex());
    if (!g_Registry)
        g_Registry = CORVANE_NEW(AllocationRegistry, kMemNewDelete)();
    auto found = g_Registry->find(key);
    // Registering a key that is already present reports an error and keeps the first entry
    // unchanged.
    if (found != g_Registry->end())
    {
        const RegisteredAllocation& stored = found->second;
        ReportMessage(FormatString("allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d "
                                   "size %d?",
                                   key, stored.file ? stored.file : "", stored.line, int(stored.size),
                                   file ? file : "", line, int(size))
                          .c_str(),
                      0, "", __LINE__, kModeError);
        return;
    }
    g_Registry->emplace(key, RegisteredAllocation{size, owner ? owner : key, file, line});
}

void MemoryManager::UnregisterAllocation(const void* key)
{
    // A null key returns before the lock is taken; erasing an unknown key does nothing.
    if (!key)
        return;
    Mutex::AutoLock lock(RegistryMutex());
    if (g_Registry)
        g_Registry->erase(key);
}

bool MemoryManager::IsAllocationRegistered(const void* key, size_t* size)
{
    Mutex::AutoLock lock(RegistryMutex());
    if (!g_Registry)
        return false;
    auto found = g_Registry->find(key);
    if (found == g_Registry->end())
        return false;
    // size may be null when the caller only needs to know whether the key is present.
    if (size)
        *size = found->second.size;
    return true;
}

// --- the process's manager and the labelled entry points ----------------------------------------------------------

namespace
{
// The manager, its fallback heap and every allocator it creates are placed here, so building them
// needs no heap.
alignas(16) unsigned char g_StaticArea[MemoryManager::kStaticAreaSize];
// Built on first use during static initialisation, on the main thread, before any other thread exists.
MemoryManager* g_MemoryManager = nullptr;
} // namespace

MemoryManager& GetMemoryManager()
{
    if (!g_MemoryManager)
    {
        // The labels are set before the manager exists, so each label variable already holds its
        // own index when the first allocation routes by it.
        InitializeMemoryLabels();
        g_MemoryManager = MemoryManager::CreateInArea(g_StaticArea, sizeof(g_StaticArea));
        if (!g_MemoryManager)
            abort(); // the area is sized for the manager: this is a build fault, not a run-time condition
    }
    return *g_MemoryManager;
}

// The int argument is accepted and dropped. Both overloads pass no options, so under the default
// handler they never return null.
void* AllocateWithLabel(size_t size, MemoryLabel label, int, size_t alignment, const char* file, int line)
{
    MemoryManager& manager = GetMemoryManager();
    return manager.Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* AllocateWithLabel(size_t size, MemoryLabel label, size_t alignment, const char* file, int line)
{
    MemoryManager& manager = GetMemoryManager();
    return manager.Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* AllocateWithLabelAndOptions(size_t size, size_t alignment, MemoryLabel label, int options, const char* file,
                                  int line)
{
    MemoryManager& manager = GetMemoryManager();
    return manager.Allocate(size, alignment, label, options, file, line);
}

void* ReallocateWithLabel(void* pointer, size_t size, size_t alignment, MemoryLabel label, int options,
                          const char* file, int line)
{
    MemoryManager& manager = GetMemoryManager();
    return manager.Reallocate(pointer, size, alignment, label, options, file, line);
}

// The label only picks the first allocator asked; Deallocate still finds the real owner when the
// label is wrong.
void FreeWithLabel(void* pointer, MemoryLabel label)
{
    MemoryManager& manager = GetMemoryManager();
    manager.Deallocate(pointer, label);
}
