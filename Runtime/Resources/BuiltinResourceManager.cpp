// The built-in resource table, its lookups and the registration of the built-in resource files.
#include "Runtime/Resources/BuiltinResourceManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectAllocation.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Persistence/PersistentManager.h"

// The logical path through which the built-in resources are looked up.
// RegisterBuiltinResourceFiles maps its lower-case form to kDefaultResourcesFile inside the
// application folder.
const char* const kResourcePath = "Library/corvane default resources";
const char* const kDefaultResourcesFile = "Data/corvane default resources";
const char* const kExtraResourcesPath = "Resources/corvane_builtin_extra";

namespace
{
// The 26 textures of the default GUI skin take the IDs 11001 to 11026 in this order ("slidert humb hover" is the
// stored name).
const BuiltinResourceEntry kBuiltinResources[] = {
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
    {68, "Internal-Clear.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {10001, "Soft.psd", "Texture2D"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10100, "Arial.ttf", "Material"},
    {10101, "Font.shader", "Shader"},
    {10102, "Arial.ttf", "Font"},
    {10103, "Arial.ttf", "Texture2D"},
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10210, "Quad.fbx", "Mesh"},
    {10211, "icosphere.fbx", "Mesh"},
    {10212, "icosahedron.fbx", "Mesh"},
    {10213, "pyramid.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {10753, "Sprites-Default.shader", "Shader"},
    {10754, "Sprites-Default.mat", "Material"},
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    {11998, "DeveloperConsole", "MonoScript"},
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
};

// Entries are ordered by name, then by class ID, so one name can appear under several classes, as
// "Arial.ttf" does. Sort and GetResource must use this same ordering for the binary search to
// work.
bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    const int order = std::strcmp(a.name, b.name);
    if (order != 0)
        return order < 0;
    return a.classID < b.classID;
}

// This is created by the start-up callback, or on demand by GetBuiltinResourceManager, and deleted
// by the clean-up callback.
BuiltinResourceManager* gBuiltinResourceManager = nullptr;

void CreateBuiltinResourceManager()
{
    // Repeated calls keep the existing manager.
    if (gBuiltinResourceManager == nullptr)
        gBuiltinResourceManager = NewWithObjectLabel<BuiltinResourceManager>(kMemResourceId);
}

void DestroyBuiltinResourceManager()
{
    // The pointer is reset after deletion so that a later GetBuiltinResourceManager builds a fresh
    // manager.
    DeleteWithObjectLabel(gBuiltinResourceManager, kMemResourceId);
    gBuiltinResourceManager = nullptr;
}

// The creation and destruction are handed to the start-up and clean-up tables during static
// initialisation. The stored value is not read in this file.
const void* gBuiltinResourceRegistration =
    RegisterInitializeAndCleanupCallbacks(nullptr, &CreateBuiltinResourceManager, &DestroyBuiltinResourceManager, 0);
} // namespace

const BuiltinResourceEntry* GetBuiltinResourceTable(int& count)
{
    // The count comes from the array's size, so adding a table entry needs no other change.
    count = int(sizeof(kBuiltinResources) / sizeof(kBuiltinResources[0]));
    return kBuiltinResources;
}

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // This creates the manager on demand if the start-up callback has not run yet.
    if (gBuiltinResourceManager == nullptr)
        CreateBuiltinResourceManager();
    return *gBuiltinResourceManager;
}

void InitializeBuiltinResources()
{
    // The manager is cleared first so that a second call does not register duplicates. Sorting
    // happens once, after every entry is in, and GetResource relies on that order.
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    manager.Clear();
    int count = 0;
    const BuiltinResourceEntry* table = GetBuiltinResourceTable(count);
    for (int i = 0; i < count; ++i)
        manager.RegisterResource(table[i].localIdentifierInFile, table[i].name, table[i].className);
    manager.Sort();
}

void BuiltinResourceManager::RegisterResource(int localIdentifierInFile, const char* name, const char* className)
{
    Resource resource;
    resource.name = name;
    // The class is stored as an ID, looked up by name in the class registry, and GetResource
    // compares against that ID.
    resource.classID = Object::StringToClassID(className);
    resource.localIdentifierInFile = localIdentifierInFile;
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    // The instance ID belongs to the pair of resource path and local ID. Without a persistent
    // manager it is stored as 0.
    resource.instanceID = persistentManager
                              ? persistentManager->GetInstanceIDFromPathAndFileID(m_ResourcePath, localIdentifierInFile)
                              : 0;
    m_Resources.push_back(resource);
}

void BuiltinResourceManager::Sort()
{
    std::sort(m_Resources.begin(), m_Resources.end(), ResourceLess);
}

Object* BuiltinResourceManager::GetResource(int classID, const std::string& name)
{
    Resource key;
    // The key's name points into the caller's string, which lives only for this search.
    key.name = name.c_str();
    key.classID = classID;
    // lower_bound finds the first entry not less than (name, class ID). The name and class ID must
    // then both match, so asking for "Arial.ttf" as a Font lands on the Font entry and not on the
    // Material or Texture2D entries.
    auto it = std::lower_bound(m_Resources.begin(), m_Resources.end(), key, ResourceLess);
    if (it == m_Resources.end() || std::strcmp(it->name, key.name) != 0 || it->classID != classID)
        return nullptr;

    // An unknown name or class returns null without a message. A known entry whose object cannot
    // be found, or is not of the class, logs an error and returns null.
    Object* object = InstanceIDToObject(it->instanceID);
    if (object != nullptr && object->IsDerivedFrom(classID))
        return object;
    ErrorString("The resource " + name + " could not be loaded from the resource file!");
    return nullptr;
}

void RegisterBuiltinResourceFiles(const std::string& applicationFolder)
{
    PersistentManager* persistentManager = GetPersistentManagerPtr();
    // Without a persistent manager no path is remapped, and the built-in files stay unreachable.
    if (persistentManager == nullptr)
        return;
    // The remap keys are the lower-case logical paths. The default resources point to the data
    // file in the application folder, and the extra resources point to the same relative path
    // inside it.
    persistentManager->SetPathRemap(ToLower(kResourcePath), AppendPathName(applicationFolder, kDefaultResourcesFile));
    persistentManager->SetPathRemap(ToLower(kExtraResourcesPath), AppendPathName(applicationFolder, kExtraResourcesPath));
}
