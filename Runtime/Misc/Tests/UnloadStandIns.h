// Stand-ins for the asset and component classes the asset-unloading tests and benchmarks need and whose real code is
// written elsewhere: registered under their real IDs and names, each with the reference fields the unloader follows.
#pragma once

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameObjects/Component.h"

namespace unloadtest
{
enum
{
    // A class free in the engine's table.
    CLASS_LoadingAsset = 217,
};

#define UNLOAD_STAND_IN(NAME, BASE, FIELDS) \
    class NAME : public BASE \
    { \
        REGISTER_DERIVED_CLASS(NAME, BASE) \
        DECLARE_OBJECT_SERIALIZE() \
    public: \
        explicit NAME(MemoryLabel label, CreationMode mode = kCreateDefault) : BASE(label, mode) {} \
        FIELDS \
    };
// An asset that references others (a material's shader and textures).
UNLOAD_STAND_IN(Material, NamedObject, std::vector<PPtr<Object>> m_Refs;)
// A leaf: its reference field must never keep anything alive.
UNLOAD_STAND_IN(Texture2D, NamedObject, std::vector<PPtr<Object>> m_Refs;)
// A leaf as well: the script asset.
UNLOAD_STAND_IN(MonoScript, NamedObject, std::vector<PPtr<Object>> m_Refs;)
// A renderer: the materials it draws with.
UNLOAD_STAND_IN(MeshRenderer, Component, std::vector<PPtr<Object>> m_Materials;)
// The script component: its script and its serialized reference fields.
UNLOAD_STAND_IN(MonoBehaviour, Component, PPtr<Object> m_Script; std::vector<PPtr<Object>> m_Refs;)
// A misbehaving class: its reference pass dereferences (and so loads) what it refers to.
UNLOAD_STAND_IN(LoadingAsset, NamedObject, PPtr<Object> m_Ref;)
#undef UNLOAD_STAND_IN
} // namespace unloadtest

// The script asset stand-in by a name of its own: the scripting host's interface declares the engine's MonoScript.
typedef unloadtest::MonoScript ScriptAsset;

// Registers the class callbacks of every stand-in (before the classes are initialised).
void RegisterUnloadStandIns();
