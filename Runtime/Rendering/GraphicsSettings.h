// GraphicsSettings: the game-wide graphics manager (class 30, context slot 6), stored in "mainData" with the other
// global managers. It holds the shaders every game includes; loading it loads them with it, because the loader
// follows the references a manager's transfer reports. Main thread only.
#pragma once

#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameManagers/GameManager.h"

// Shader objects are not built in this engine yet: references to them are typed by the shader class's ID and name
// only ("PPtr<Shader>" in type trees), and nothing here looks inside them.
struct ShaderReferenceClass
{
    static int GetClassIDStatic() { return 48; }
    static const char* GetClassStringStatic() { return "Shader"; }
};

class GraphicsSettings : public GlobalGameManager
{
    REGISTER_DERIVED_CLASS(GraphicsSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit GraphicsSettings(MemoryLabel label, CreationMode mode = kCreateDefault) : GlobalGameManager(label, mode)
    {
    }
    ~GraphicsSettings() override {}

    // Leaves the list as it is.
    void ResetToDefaults() override {}

    std::vector<PPtr<ShaderReferenceClass>> m_AlwaysIncludedShaders;
};

// The manager in context slot 6, or null.
GraphicsSettings* GetGraphicsSettingsPtr();

// Start-up registration of the rendering classes built so far (GraphicsSettings).
void RegisterRenderingClasses();
