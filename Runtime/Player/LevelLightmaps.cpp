// The lightmaps of an additively loaded level: merged into the running level's lightmap settings, with the added
// level's renderers and terrains moved past the lightmaps already there.
#include <string>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ScriptingHost.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/GameObjects/Component.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Resources/BuiltinResourceManager.h"

namespace
{
// The table the rendering pipeline installs through SetLevelLightmapFunctions. Until then every
// entry is null, so every count and mode reads as 0 and nothing is shifted or appended.
LevelLightmapFunctions g_Lightmaps;

// Used only by the mode-mismatch warning. Any value outside 0 to 3, negatives included, prints
// "Unknown" instead of indexing past the table.
const char* LightmapsModeName(int mode)
{
    static const char* const kNames[] = {"Single Lightmaps", "Dual Lightmaps", "Directional Lightmaps", "RNM"};
    return mode >= 0 && mode < 4 ? kNames[mode] : "Unknown";
}

// A null query makes a settings object count as having no lightmaps. MergeAdditiveLevelLightmaps
// then skips the shift and the append and only destroys the loaded settings.
int LightmapCount(Object& settings)
{
    return g_Lightmaps.getLightmapCount != nullptr ? g_Lightmaps.getLightmapCount(settings) : 0;
}

int LightmapsMode(Object& settings)
{
    return g_Lightmaps.getLightmapsMode != nullptr ? g_Lightmaps.getLightmapsMode(settings) : 0;
}

// The instance ID of the built-in "Terrain" script, 0 when the built-in table does not list it.
int BuiltinTerrainScriptInstanceID()
{
    // A linear scan of the built-in table. The first entry that is a MonoScript with the exact
    // name "Terrain" wins.
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
    {
        if (resource.classID == ClassID(MonoScript) && std::string("Terrain") == resource.name)
            return resource.instanceID;
    }
    return 0;
}

// The loaded renderers and terrains move past the lightmaps the running level has.
void ShiftLoadedLightmapIndices(AwakeFromLoadQueue& queue, int offset)
{
    // Renderers are picked out of the game-object-and-component bucket by class. With offset 3, a
    // loaded renderer on lightmap 1 is handed to the hook, which moves it to 4.
    if (g_Lightmaps.shiftRendererLightmapIndex != nullptr)
    {
        for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(AwakeFromLoadQueue::kGameObjectAndComponentQueue))
        {
            if (!Object::ClassDerivesFrom(item.classID, ClassID(Renderer)))
                continue;
            if (Object* renderer = Object::IDToPointer(item.instanceID))
                g_Lightmaps.shiftRendererLightmapIndex(*renderer, offset);
        }
    }

    // Terrains are behaviours rather than renderers. They are found by comparing each behaviour's
    // script with the built-in Terrain script, and the offset reaches them through the
    // kShiftLightmapIndex message. Without that script in the built-in table, no terrain is
    // shifted.
    const int terrainScript = BuiltinTerrainScriptInstanceID();
    if (terrainScript == 0)
        return;
    ScriptingHost& host = GetScriptingHost();
    for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(AwakeFromLoadQueue::kMonoBehaviourQueue))
    {
        Object* object = Object::IDToPointer(item.instanceID);
        if (object == nullptr || !object->IsDerivedFrom(ClassID(MonoBehaviour)))
            continue;
        Component& behaviour = static_cast<Component&>(*object);
        MonoScript* script = host.GetBehaviourScript(behaviour);
        if (script == nullptr || host.GetScriptInstanceID(script) != terrainScript)
            continue;
        MessageData data;
        data.SetInt(offset);
        // An object that does not handle the message is passed over; it does not stop the loop.
        HandleMessageIfSupported(object, kShiftLightmapIndex, data);
    }
}
} // namespace

void SetLevelLightmapFunctions(const LevelLightmapFunctions& functions)
{
    g_Lightmaps = functions;
}

void MergeAdditiveLevelLightmaps(AwakeFromLoadQueue& queue)
{
    // Only the first LightmapSettings in the managers bucket is used. A level without one returns
    // early and leaves the running settings untouched.
    Object* loaded = nullptr;
    for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(AwakeFromLoadQueue::kManagersQueue))
    {
        if (Object::ClassDerivesFrom(item.classID, ClassID(LightmapSettings)))
        {
            loaded = Object::IDToPointer(item.instanceID);
            break;
        }
    }
    if (loaded == nullptr)
        return;

    Object* current = GetManagerPtrFromContextOfClass(ManagerContext::kLightmapSettings, ClassID(LightmapSettings));
    if (current == nullptr)
    {
        // No running settings to merge into (a level without lightmap settings): the loaded ones take the slot
        // rather than having their lightmaps dropped.
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, loaded);
        return;
    }
    // Going on here would destroy the live settings at the end, so a merge of the settings into
    // themselves stops here.
    if (current == loaded)
        return;

    // Example: the running level has 3 lightmaps and the loaded level has 2. The loaded indices 0
    // and 1 become 3 and 4, and the 2 lightmaps are appended after the existing 3, so the indices
    // match their new slots. A mode mismatch only warns, and the current mode stays in use.
    if (LightmapCount(*loaded) > 0)
    {
        const int currentMode = LightmapsMode(*current);
        const int loadedMode = LightmapsMode(*loaded);
        if (loadedMode != currentMode)
        {
            WarningString(FormatString("The loaded level has a different lightmaps mode than the current one. "
                                       "Current: %s. Loaded: %s. Will use: %s.",
                                       LightmapsModeName(currentMode), LightmapsModeName(loadedMode),
                                       LightmapsModeName(currentMode)));
        }
        // The count is read before the append, because the append would change it and the shift
        // would then overshoot.
        const int currentCount = LightmapCount(*current);
        // With no current lightmaps, the loaded indices already equal their appended positions, so
        // nothing is shifted.
        if (currentCount > 0)
            ShiftLoadedLightmapIndices(queue, currentCount);
        if (g_Lightmaps.appendLightmaps != nullptr)
            g_Lightmaps.appendLightmaps(*current, *loaded);
    }
    // Reached whether or not anything was appended, so the loaded settings never stay alongside
    // the running ones.
    DestroySingleObject(loaded);
}
