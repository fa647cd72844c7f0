// EditorExtension: the common base of game objects, components and named assets. It adds one query, no data.
#pragma once

#include "Runtime/BaseClasses/Object.h"

class EditorExtension : public Object
{
    REGISTER_DERIVED_CLASS(EditorExtension, Object)
public:
    explicit EditorExtension(MemoryLabel label, CreationMode mode = kCreateDefault) : Object(label, mode) {}
    ~EditorExtension() override {}

    // Nothing in the player is a prefab asset.
    virtual bool IsPrefabAsset() const { return false; }
};
