// PreloadData (class 150): the list of assets a level needs read before its own objects. A level's shared-asset
// file holds one at local ID 1; the loading queue reads it first and loads what it lists.
#pragma once

#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class PreloadData : public NamedObject
{
    REGISTER_DERIVED_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PreloadData(MemoryLabel label, CreationMode mode = kCreateDefault) : NamedObject(label, mode) {}
    ~PreloadData() override;

    // The list is a leaf for reference scans: the assets it names are kept by the level, not by this record.
    bool IsLeafForReferenceScan() const override { return true; }

    // "m_Assets": instance IDs in memory, (m_FileID, m_PathID) in files.
    std::vector<PPtr<Object>> m_Assets;
};
