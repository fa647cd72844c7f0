// The tag and layer tables and the TagManager's serialization.
#include "Runtime/GameManagers/TagManager.h"

#include <map>

#include "Runtime/BaseClasses/ObjectAllocation.h"
#include "Runtime/Containers/RegistrationTables.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GameManagers/ManagerContext.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

IMPLEMENT_CLASS(TagManager)
IMPLEMENT_OBJECT_SERIALIZE(TagManager)

namespace
{
struct TagTables
{
    std::map<std::string, int> tagByName;
    std::map<uint32_t, std::string> nameByTag;
    std::map<std::string, int> layerByName;
};

// Main thread only (see the header).
TagTables* gTables = nullptr;
// The tag manager being read: it is the tag manager of the messages its data causes, even before the context
// holds it.
const TagManager* gReadingTagManager = nullptr;
std::string gLayerNames[TagManager::kLayerCount];
const std::string kEmpty;

void CreateTagTables()
{
    if (gTables == nullptr)
        gTables = NewWithObjectLabel<TagTables>(kMemBaseObjectId);
}

void DestroyTagTables()
{
    DeleteWithObjectLabel(gTables, kMemBaseObjectId);
    gTables = nullptr;
    for (std::string& name : gLayerNames)
        name.clear();
}

// Created by the start-up initialisers; lookups before that (or in a program that never runs them) create the
// tables on first use instead of failing.
const void* gTablesRegistration = RegisterInitializeAndCleanupCallbacks(nullptr, &CreateTagTables, &DestroyTagTables, 0);

TagTables& Tables()
{
    if (gTables == nullptr)
        CreateTagTables();
    return *gTables;
}

int CurrentTagManagerInstanceID()
{
    if (gReadingTagManager != nullptr)
        return gReadingTagManager->GetInstanceID();
    Object* manager = GetManagerPtrFromContext(ManagerContext::kTagManager);
    return manager ? manager->GetInstanceID() : 0;
}

void LogAlreadyRegistered(const std::string& message)
{
    ReportMessage(message.c_str(), 0, __FILE__, __LINE__, kModeLog, CurrentTagManagerInstanceID());
}

struct BuiltinTag
{
    uint32_t number;
    const char* name;
};
// Registration order matters only for the "already registered" messages a clashing user name produces.
const BuiltinTag kBuiltinTags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                                   {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}};
const BuiltinTag kBuiltinLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}};
} // namespace

void CleanupTagManagerTables()
{
    DestroyTagTables();
}

TagManager::TagManager(MemoryLabel label, CreationMode mode) : GlobalGameManager(label, mode)
{
    ResetSortingLayers();
}

int TagManager::StringToTag(const std::string& name)
{
    if (gTables == nullptr)
        return -1;
    auto it = gTables->tagByName.find(name);
    return it != gTables->tagByName.end() ? it->second : -1;
}

const std::string& TagManager::TagToString(uint32_t tag)
{
    if (gTables == nullptr)
        return kEmpty;
    auto it = gTables->nameByTag.find(tag);
    return it != gTables->nameByTag.end() ? it->second : kEmpty;
}

int TagManager::StringToLayer(const std::string& name)
{
    if (gTables == nullptr)
        return -1;
    auto it = gTables->layerByName.find(name);
    return it != gTables->layerByName.end() ? it->second : -1;
}

const std::string& TagManager::LayerToString(uint32_t layer)
{
    if (layer >= uint32_t(kLayerCount))
    {
        ErrorString("Layer index out of bounds");
        return kEmpty;
    }
    return gLayerNames[layer];
}

void TagManager::RegisterTag(uint32_t tag, const std::string& name)
{
    TagTables& tables = Tables();
    if (!tables.tagByName.emplace(name, int(tag)).second && !name.empty())
        LogAlreadyRegistered("Default GameObject Tag: " + name + " already registered");
    if (!tables.nameByTag.emplace(tag, name).second)
        LogAlreadyRegistered("Default GameObject Tag for name: " + name + " already registered");
}

void TagManager::RegisterLayer(uint32_t layer, const std::string& name)
{
    // The name table has 32 rows; callers pass 0-31, anything else would write outside it.
    if (layer >= uint32_t(kLayerCount))
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    TagTables& tables = Tables();
    if (!tables.layerByName.emplace(name, int(layer)).second && !name.empty())
        LogAlreadyRegistered("Default GameObject BitMask: " + name + " already registered");
    if (gLayerNames[layer].empty())
        gLayerNames[layer] = name;
    else
        LogAlreadyRegistered("Default GameObject BitMask for name: " + name + " already registered");
}

void TagManager::RegisterDefaultTagsAndLayers()
{
    RegisterDefaultTagsAndLayersFor(static_cast<TagManager*>(
        GetManagerPtrFromContextOfClass(ManagerContext::kTagManager, ClassID(TagManager))));
}

void TagManager::RegisterDefaultTagsAndLayersFor(TagManager* manager)
{
    TagTables& tables = Tables();
    tables.tagByName.clear();
    tables.nameByTag.clear();
    tables.layerByName.clear();
    for (std::string& name : gLayerNames)
        name.clear();

    if (manager != nullptr)
        manager->ResetSortingLayers();

    for (const BuiltinTag& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinTag& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

void TagManager::ResetSortingLayers()
{
    m_SortingLayers.assign(1, SortingLayerEntry{"Default", 0, 0});
    m_DefaultSortingLayerIndex = 0;
}

void TagManager::EnsureDefaultSortingLayer()
{
    int index = -1;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].userID == 0)
        {
            index = int(i);
            break;
        }
    }
    if (index < 0)
    {
        m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0, 0});
        index = 0;
    }
    m_DefaultSortingLayerIndex = index;
}

void TagManager::SetSortingLayers(const std::vector<SortingLayerEntry>& layers)
{
    m_SortingLayers = layers;
    EnsureDefaultSortingLayer();
}

std::string TagManager::LayerFieldName(int layer)
{
    return layer < kFirstUserLayer ? FormatString("Builtin Layer %d", layer) : FormatString("User Layer %d", layer);
}

// One field list for every visitor. Reading rebuilds the process-wide tables from the built-in names and the
// data; writing takes the user tags and the layer names from those tables.
template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    std::vector<std::string> tags;
    if constexpr (TransferFunction::IsWriting())
    {
        const TagTables& tables = Tables();
        for (auto it = tables.nameByTag.lower_bound(kFirstUserTag);
             it != tables.nameByTag.end() && it->first <= uint32_t(kLastWrittenUserTag); ++it)
            tags.push_back(it->second);
        // The list always ends with an empty name.
        if (tags.empty() || !tags.back().empty())
            tags.emplace_back();
    }
    if constexpr (TransferFunction::IsReading())
    {
        gReadingTagManager = this;
        RegisterDefaultTagsAndLayersFor(this);
    }

    transfer.Transfer(tags, "tags", 0x800);
    if constexpr (TransferFunction::IsReading())
    {
        for (size_t i = 0; i < tags.size(); ++i)
            RegisterTag(uint32_t(kFirstUserTag + i), tags[i]);
    }

    // Before any tag manager was read the tables are empty. What is written then is what reading it back would
    // give (the built-in layer names), so a new manager's data round-trips like any other.
    const bool tablesFilled = gTables != nullptr && !gTables->tagByName.empty();
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        std::string name;
        if constexpr (TransferFunction::IsWriting())
        {
            name = gLayerNames[layer];
            if (!tablesFilled)
            {
                for (const BuiltinTag& builtin : kBuiltinLayers)
                {
                    if (builtin.number == uint32_t(layer))
                        name = builtin.name;
                }
            }
        }
        const std::string fieldName = LayerFieldName(layer);
        transfer.Transfer(name, fieldName.c_str(), layer < kFirstUserLayer ? kMetaNotEditable : kMetaNone);
        transfer.Align();
        // Built-in layer names in the data are dropped: the engine's own names stay.
        if constexpr (TransferFunction::IsReading())
        {
            if (layer >= kFirstUserLayer)
                RegisterLayer(uint32_t(layer), name);
        }
    }

    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
    if constexpr (TransferFunction::IsReading())
    {
        EnsureDefaultSortingLayer();
        gReadingTagManager = nullptr;
    }
}
