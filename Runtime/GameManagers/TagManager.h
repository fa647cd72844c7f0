// Tags and layers: the process-wide name tables (tag <-> name, layer <-> name) and the TagManager, the global game
// manager (class 78, context slot 2) that fills them when it is read from "mainData" and writes them back when it
// is serialized. It also owns the sorting layers.
//
// Threads: the tables take no lock. They are filled while the global managers load on the main thread, and every
// lookup comes from main-thread code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GameManagers/GameManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct SortingLayerEntry
{
    DECLARE_TRANSFER_NO_PPTR(SortingLayerEntry)

    std::string name;
    uint32_t userID = 0;
    uint32_t uniqueID = 0;
};

template<class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    TRANSFER(name);
    transfer.Align();
    TRANSFER(userID);
    TRANSFER(uniqueID);
    transfer.Align();
}

class TagManager : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kLayerCount = 32,
        kFirstUserLayer = 8,
        kFirstUserTag = 20000,
        // User tags above this number are kept while the process runs but not written back.
        kLastWrittenUserTag = 30000,
    };

    explicit TagManager(MemoryLabel label, CreationMode mode = kCreateDefault);
    ~TagManager() override {}

    bool IsLeafForReferenceScan() const override { return true; }

    // Lookups over the process-wide tables. Unregistered names and numbers give -1 or the empty string, no message.
    static int StringToTag(const std::string& name);
    static const std::string& TagToString(uint32_t tag);
    static int StringToLayer(const std::string& name);
    // Index 32 or above (compared as unsigned, so negative indices fail too) reports "Layer index out of bounds"
    // and gives the empty string.
    static const std::string& LayerToString(uint32_t layer);

    // Enter one name; an existing entry is never replaced (the "already registered" lines are plain log messages).
    static void RegisterTag(uint32_t tag, const std::string& name);
    static void RegisterLayer(uint32_t layer, const std::string& name);
    // Empties every table and registers the built-in tags and layers; resets the context's tag manager's sorting
    // layers to the single "Default" entry.
    static void RegisterDefaultTagsAndLayers();

    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    void SetSortingLayers(const std::vector<SortingLayerEntry>& layers);

    // The serialized field names of the 32 layers: "Builtin Layer %d" below 8, "User Layer %d" from 8.
    static std::string LayerFieldName(int layer);

private:
    // The default registrations, resetting the given manager's sorting layers (none: no manager to reset).
    static void RegisterDefaultTagsAndLayersFor(TagManager* manager);
    void ResetSortingLayers();
    // The sorting layers always hold an entry with userID 0; the default index is the first such entry.
    void EnsureDefaultSortingLayer();

    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerIndex = 0;
};

// The forms the rest of the engine calls (script bindings, game objects).
inline int StringToTag(const std::string& name)
{
    return TagManager::StringToTag(name);
}
inline const std::string& TagToString(uint32_t tag)
{
    return TagManager::TagToString(tag);
}
inline int StringToLayer(const std::string& name)
{
    return TagManager::StringToLayer(name);
}
inline const std::string& LayerToString(uint32_t layer)
{
    return TagManager::LayerToString(layer);
}

// Frees the process-wide tables (the clean-up counterpart of their creation); lookups afterwards find nothing
// until the tables are filled again.
void CleanupTagManagerTables();
