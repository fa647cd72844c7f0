// Global managers from "mainData", their validation, and the level managers of a loaded level.
#include "Runtime/GameManagers/GameManagerLoading.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Containers/CallbackArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SerializedFile/SerializedFile.h"

namespace
{
// The global callback list run while the global managers are validated (the audio manager hooks itself there).
const int kGlobalManagersValidationCallbacks = 4;

// (class ID, instance ID) of the global managers stored in one file, sorted by class ID.
typedef std::vector<std::pair<int, int>> GlobalManagerList;

// Lists every object in the file whose class derives from GlobalGameManager as (class ID, instance
// ID). If there is no persistent manager or no such file, the list is empty.
GlobalManagerList CollectGlobalManagersOfFile(const std::string& path)
{
    GlobalManagerList list;
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    // This return comes before Lock, so it needs no Unlock.
    if (persistentManager == nullptr)
        return list;
    // The lock covers reading the file's ID tables, mapping the path IDs and the sort, and is
    // released just before returning.
    persistentManager->Lock();
    if (SerializedFile* file = persistentManager->GetSerializedFile(path))
    {
        std::vector<int32_t> pathIDs;
        file->GetAllFileIDs(pathIDs);
        for (int32_t pathID : pathIDs)
        {
            const int classID = file->GetClassID(pathID);
            if (Object::ClassDerivesFrom(classID, ClassID(GlobalGameManager)))
                list.emplace_back(classID, persistentManager->GetInstanceIDFromPathAndFileID(path, pathID));
        }
    }
    // The sort makes FindManagerOfClass's binary search valid. It is stable, so entries of one
    // class keep their file order.
    std::stable_sort(list.begin(), list.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    persistentManager->Unlock();
    return list;
}

// The instance ID stored for the class, 0 when the file has none.
int FindManagerOfClass(const GlobalManagerList& list, int classID)
{
    auto it = std::lower_bound(list.begin(), list.end(), classID,
                               [](const std::pair<int, int>& entry, int id) { return entry.first < id; });
    // Example: with {(78,5),(78,9),(80,3)}, class 78 gives 5, the first stored in the file. Class
    // 79 lands on (80,3) and gives 0.
    return it != list.end() && it->first == classID ? it->second : 0;
}

// A manager with its defaults, for a slot the data leaves empty. Null when the class cannot be produced here.
Object* CreateManagerFromCode(int classID)
{
    Object* manager = Object::CreateObjectOfClass(classID, 0, kMemBaseObjectId, kCreateDefault);
    if (manager == nullptr)
        return nullptr;
    // Defaults are set before the awake call, so the awake sees a complete object.
    manager->ResetToDefaults();
    manager->AwakeAfterLoad(kAwakeDefault);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}
} // namespace

// Stops at the first failing slot, so later preload slots keep whatever they held. Example: a file
// without an input manager fails at slot 1, i=1.
void PreloadGlobalManagers(std::string& error, const std::string& path)
{
    error.clear();
    const GlobalManagerList list = CollectGlobalManagersOfFile(path);
    ManagerContext& context = GetManagerContext();
    for (int i = 0; i < ManagerContext::kPreloadManagerCount; ++i)
    {
        const int slot = ManagerContext::kPreloadOrder[i];
        const int classID = context.m_ManagerClassIDs[slot];
        // A class ID of -1 counts as a failure here. The full load instead empties such a slot and
        // goes on.
        Object* manager = classID != -1 ? InstanceIDToObject(FindManagerOfClass(list, classID)) : nullptr;
        // An instance ID that resolves to an object of another class is rejected like a missing
        // one.
        if (manager == nullptr || !manager->IsDerivedFrom(classID))
        {
            // The slot must never hold an object of another class: code reaching it casts without asking.
            SetManagerPtrInContext(slot, nullptr);
            error = FormatString("Could..... not preload global game manager #%i   i=%i", slot, i);
            return;
        }
        SetManagerPtrInContext(slot, manager);
    }
}

void PlayerLoadGlobalManagers(std::string& error, const std::string& path)
{
    error.clear();
    const GlobalManagerList list = CollectGlobalManagersOfFile(path);
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        // A slot whose class this program lacks stays empty and is not reported.
        if (classID == -1)
        {
            SetManagerPtrInContext(slot, nullptr);
            continue;
        }
        const int instanceID = FindManagerOfClass(list, classID);
        Object* manager = nullptr;
        if (instanceID != 0)
        {
            // Only the first manager of the class in file order goes into the slot.
            manager = InstanceIDToObject(instanceID);
            // A file that stores a manager twice must fail validation, which only sees loaded objects: load the
            // others of the class too.
            for (const std::pair<int, int>& entry : list)
            {
                if (entry.first == classID && entry.second != instanceID)
                    InstanceIDToObject(entry.second);
            }
        }
        else
        {
            // If creation fails, the slot is null. Validation then reports the class as Missing
            // unless another object of it is loaded.
            manager = CreateManagerFromCode(classID);
            PrintConsole("Loading manager failed, creating from code %d\n", classID);
        }
        SetManagerPtrInContext(slot, manager);
    }

    std::string validation;
    // Validation clears and re-fills all 22 slots from the loaded objects. What decides the result
    // is which managers exist, not the pointers set above.
    ValidateGlobalManagers(validation);
    if (!validation.empty())
    {
        error = FormatString("PlayerLoadGlobalManagers: %s\n", validation.c_str());
        return;
    }
    // Instance IDs are moved on only after a successful validation.
    if (PersistentManager* persistentManager = GetPersistentManagerPtr())
        persistentManager->RaiseInstanceIDs();
    else
        Object::SkipStartupInstanceIDs();
}

void ValidateGlobalManagers(std::string& error)
{
    // The callbacks run before any slot is cleared.
    GetGlobalCallbacks().lists[kGlobalManagersValidationCallbacks].Invoke();

    std::vector<Object*> managers;
    Object::FindObjectsOfDerivedClass(ClassID(GameManager), &managers, true);
    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        // A slot that fails is left null rather than keeping its previous pointer.
        SetManagerPtrInContext(slot, nullptr);
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* found = nullptr;
        int count = 0;
        for (Object* manager : managers)
        {
            // Derived classes count too. Two objects of subclasses of one slot's class make that
            // slot "Too many" and leave it empty.
            if (manager->IsDerivedFrom(classID))
            {
                found = manager;
                ++count;
            }
        }
        if (count == 1)
        {
            SetManagerPtrInContext(slot, found);
            continue;
        }
        // Level slots 17-21 that fail are left empty without any message.
        if (slot < ManagerContext::kGlobalManagerCount)
        {
            // Example: no TagManager and two TimeManagers give " Missing TagManager Too many
            // instances of TimeManager", in slot order.
            error += count == 0 ? " Missing " : " Too many instances of ";
            error += ManagerContext::kSlotClassNames[slot];
        }
    }
}

void CollectLevelGameManagers(AwakeFromLoadQueue& queue)
{
    queue.AwakeBucket(AwakeFromLoadQueue::kManagersQueue,
                      AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
    // Clearing the bucket after waking keeps those objects from being woken a second time.
    queue.ClearBucket(AwakeFromLoadQueue::kManagersQueue);

    std::vector<Object*> managers;
    Object::FindObjectsOfDerivedClass(ClassID(GameManager), &managers, true);
    // Grouping is by exact class ID, so unlike validation, a subclass never fills its base's slot.
    std::map<int, std::vector<Object*>> byClass;
    for (Object* manager : managers)
        byClass[manager->GetClassID()].push_back(manager);

    ManagerContext& context = GetManagerContext();
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        SetManagerPtrInContext(slot, nullptr);
        const int classID = context.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        auto found = byClass.find(classID);
        if (found == byClass.end())
        {
            // This covers global slots too: a global class with no loaded object gets a fresh
            // default manager, or null if it cannot be created.
            SetManagerPtrInContext(slot, CreateManagerFromCode(classID));
            continue;
        }
        if (found->second.size() > 1)
            ErrorString(std::string("Multiple managers are loaded of type: ") + ManagerContext::kSlotClassNames[slot]);
        SetManagerPtrInContext(slot, found->second.front());
    }
}

// Appends to the vector without clearing it. The class-checked lookup skips the global managers
// and empty slots.
void CollectLevelGameManagerIDs(std::vector<int>& instanceIDs)
{
    for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
    {
        if (Object* manager = GetManagerPtrFromContextOfClass(slot, ClassID(LevelGameManager)))
            instanceIDs.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelGameManagers()
{
    std::vector<int> instanceIDs;
    // The IDs are gathered before destroying anything, because each destruction empties slots of
    // the context being scanned, and each ID is looked up again just before its object is
    // destroyed.
    CollectLevelGameManagerIDs(instanceIDs);
    for (int instanceID : instanceIDs)
        DestroySingleObject(Object::LookupObjectByInstanceID(instanceID));
}
