// The type-name conversion and field-rename registries, created at start-up and freed at shutdown.
#include "Runtime/Serialize/SerializationRegistries.h"

#include <map>
#include <utility>

#include "Runtime/Containers/RegistrationTables.h"

namespace
{
// Keys compare byte-wise (std::string's ordering).
typedef std::multimap<std::string, std::string> TypeNameConversions;
// (class name, new field name) -> old field names.
typedef std::map<std::pair<std::string, std::string>, std::set<std::string>> FieldRenames;

struct Registries
{
    TypeNameConversions conversions;
    FieldRenames renames;
};

Registries* g_Registries = nullptr;

// Allocates only when absent, so when the start-up table runs after an on-demand creation, the
// entries already registered are kept.
void CreateRegistries()
{
    if (g_Registries == nullptr)
        g_Registries = new Registries();
}

// Afterwards the queries answer false or empty, and a later registration creates a fresh, empty
// instance through GetRegistries.
void DestroyRegistries()
{
    delete g_Registries;
    g_Registries = nullptr;
}

// Created by the start-up table; classes registering before it runs (tests, early statics) create it on demand.
Registries& GetRegistries()
{
    CreateRegistries();
    return *g_Registries;
}

// The variable exists only so the registration call runs during static initialisation; its value
// is never read.
[[maybe_unused]] void* g_RegistriesRegistration =
    RegisterInitializeAndCleanupCallbacks(nullptr, &CreateRegistries, &DestroyRegistries, 0);
} // namespace

void RegisterAllowTypeNameConversion(const char* storedTypeName, const char* declaredTypeName)
{
    // Being a multimap, one stored name can map to several declared names, and registering the
    // same pair again adds another equal entry.
    GetRegistries().conversions.emplace(storedTypeName, declaredTypeName);
}

// Looks only at the stored name's entries and is directional: "PPtr<FileTexture>" to
// "PPtr<Texture>" matches the second of its two entries, while the reverse pair finds no key.
bool AllowTypeNameConversion(const std::string& storedTypeName, const std::string& declaredTypeName)
{
    // A query never creates the registry; before start-up or after destruction it answers false.
    if (g_Registries == nullptr)
        return false;
    auto range = g_Registries->conversions.equal_range(storedTypeName);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == declaredTypeName)
            return true;
    }
    return false;
}

void RegisterSerializedFieldRename(const char* className, const char* oldFieldName, const char* newFieldName)
{
    // operator[] creates an empty set for a new (class, new name) pair; the set drops a repeated
    // old name.
    GetRegistries().renames[std::make_pair(std::string(className), std::string(newFieldName))].insert(oldFieldName);
}

std::set<std::string> GetSerializedFieldRenames(const std::string& className, const std::string& newFieldName)
{
    if (g_Registries == nullptr)
        return {};
    auto it = g_Registries->renames.find(std::make_pair(className, newFieldName));
    // Returns a copy, so callers keep the result even if the registry is later cleared.
    return it != g_Registries->renames.end() ? it->second : std::set<std::string>();
}

void RegisterDefaultTypeNameConversions()
{
    static const char* const kConversions[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
        {"GUIStyle", "vector"},
        {"Generic Mono", "GUIStyle"},
        {"Generic Mono", "RectOffset"},
        {"Generic Mono", "GUIStyleState"},
        {"PPtr<$Texture2D>", "PPtr<Texture2D>"},
        {"PPtr<$Font>", "PPtr<Font>"},
        {"PPtr<AvatarBodyMask>", "PPtr<AvatarMask>"},
        {"PPtr<AnimationSet>", "PPtr<AnimatorOverrideController>"},
        {"AvatarSkeletonMaskElement", "TransformMaskElement"},
        {"HumanLayerConstant", "LayerConstant"},
        {"PPtr<AnimatorController>", "PPtr<RuntimeAnimatorController>"},
    };
    // Each call appends the whole table, and duplicates pile up in the multimap without changing
    // any answer.
    for (const auto& conversion : kConversions)
        RegisterAllowTypeNameConversion(conversion[0], conversion[1]);
}

// Keeps the allocation, unlike DestroyRegistries, so later registrations and queries use the same
// instance.
void ClearSerializationRegistries()
{
    if (g_Registries == nullptr)
        return;
    g_Registries->conversions.clear();
    g_Registries->renames.clear();
}
