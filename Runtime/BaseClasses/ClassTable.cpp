// The engine's class table: every class this program knows by ID, with its base and abstract flag. Classes whose
// code is built register themselves (with their factory) through their register callback; the rest are entered
// from this table without a factory, so that IDs, names and derivation answer for the whole table.
#include "Runtime/BaseClasses/ClassRegistry.h"

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
// Ascending class ID. A base ID may name an entry further down, as EllipsoidParticleEmitter (15)
// derives from ParticleEmitter (88), so RegisterFromTable registers bases before the classes that
// derive from them. Only Object has base -1.
const ClassTableEntry kEngineClassTable[] = {
    {0, -1, "Object", true},
    {1, 18, "GameObject", false},
    {2, 18, "Component", false},
    {3, 9, "LevelGameManager", true},
    {4, 2, "Transform", false},
    {5, 6, "TimeManager", false},
    {6, 9, "GlobalGameManager", true},
    {8, 2, "Behaviour", true},
    {9, 0, "GameManager", true},
    {11, 6, "AudioManager", false},
    {12, 2, "ParticleAnimator", false},
    {13, 6, "InputManager", false},
    {15, 88, "EllipsoidParticleEmitter", false},
    {18, 0, "EditorExtension", false},
    {19, 6, "Physics2DSettings", false},
    {20, 8, "Camera", false},
    {21, 130, "Material", false},
    {23, 25, "MeshRenderer", false},
    {25, 2, "Renderer", true},
    {26, 25, "ParticleRenderer", false},
    {27, 130, "Texture", true},
    {28, 27, "Texture2D", false},
    {29, 3, "SceneSettings", false},
    {30, 6, "GraphicsSettings", false},
    {33, 2, "MeshFilter", false},
    {43, 130, "Mesh", false},
    {47, 6, "QualitySettings", false},
    {48, 49, "Shader", false},
    {49, 130, "TextAsset", false},
    {50, 2, "Rigidbody2D", false},
    {53, 8, "Collider2D", true},
    {54, 2, "Rigidbody", false},
    {55, 6, "PhysicsManager", false},
    {56, 2, "Collider", true},
    {57, 2, "Joint", true},
    {58, 53, "CircleCollider2D", false},
    {59, 57, "HingeJoint", false},
    {60, 69, "PolygonCollider2D", false},
    {61, 53, "BoxCollider2D", false},
    {62, 130, "PhysicsMaterial2D", false},
    {64, 56, "MeshCollider", false},
    {65, 56, "BoxCollider", false},
    {68, 53, "EdgeCollider2D", false},
    {69, 53, "PolygonColliderBase2D", true},
    {74, 207, "AnimationClip", false},
    {75, 8, "ConstantForce", false},
    {76, 2, "WorldParticleCollider", false},
    {78, 6, "TagManager", false},
    {81, 180, "AudioListener", false},
    {82, 180, "AudioSource", false},
    {83, 130, "AudioClip", false},
    {84, 27, "RenderTexture", false},
    {88, 2, "ParticleEmitter", true},
    {89, 28, "Cubemap", false},
    {90, 130, "Avatar", false},
    {91, 93, "AnimatorController", false},
    {92, 8, "GUILayer", false},
    {93, 130, "RuntimeAnimatorController", true},
    {94, 6, "ScriptMapper", false},
    {95, 8, "Animator", false},
    {96, 25, "TrailRenderer", false},
    {98, 6, "DelayedCallManager", false},
    {102, 2, "TextMesh", false},
    {104, 3, "RenderSettings", false},
    {108, 8, "Light", false},
    {111, 8, "Animation", false},
    {114, 8, "MonoBehaviour", false},
    {115, 49, "MonoScript", false},
    {116, 6, "MonoManager", false},
    {120, 25, "LineRenderer", false},
    {123, 8, "LensFlare", false},
    {126, 6, "NavMeshLayers", false},
    {127, 3, "HaloManager", false},
    {128, 130, "Font", false},
    {129, 6, "PlayerSettings", false},
    {130, 18, "NamedObject", true},
    {134, 130, "PhysicMaterial", false},
    {135, 56, "SphereCollider", false},
    {136, 56, "CapsuleCollider", false},
    {137, 25, "SkinnedMeshRenderer", false},
    {138, 57, "FixedJoint", false},
    {140, 56, "RaycastCollider", false},
    {141, 6, "BuildSettings", false},
    {143, 56, "CharacterController", false},
    {144, 57, "CharacterJoint", false},
    {145, 57, "SpringJoint", false},
    {146, 56, "WheelCollider", false},
    {147, 6, "ResourceManager", false},
    {150, 130, "PreloadData", false},
    {153, 57, "ConfigurableJoint", false},
    {154, 56, "TerrainCollider", false},
    {155, 6, "MasterServerInterface", false},
    {156, 130, "TerrainData", false},
    {157, 3, "LightmapSettings", false},
    {158, 27, "WebCamTexture", false},
    {160, 183, "InteractiveCloth", false},
    {161, 25, "ClothRenderer", false},
    {163, 183, "SkinnedCloth", false},
    {164, 181, "AudioReverbFilter", false},
    {165, 181, "AudioHighPassFilter", false},
    {166, 181, "AudioChorusFilter", false},
    {167, 8, "AudioReverbZone", false},
    {168, 181, "AudioEchoFilter", false},
    {169, 181, "AudioLowPassFilter", false},
    {170, 181, "AudioDistortionFilter", false},
    {180, 8, "AudioBehaviour", true},
    {181, 8, "AudioFilter", true},
    {183, 8, "Cloth", true},
    {191, 8, "OffMeshLink", false},
    {193, 2, "Tree", false},
    {194, 130, "NavMesh", false},
    {195, 8, "NavMeshAgent", false},
    {196, 3, "NavMeshSettings", false},
    {198, 2, "ParticleSystem", false},
    {199, 25, "ParticleSystemRenderer", false},
    {205, 2, "LODGroup", false},
    {207, 130, "Motion", true},
    {208, 8, "NavMeshObstacle", false},
    {221, 93, "AnimatorOverrideController", false},
    {230, 8, "Joint2D", true},
    {231, 230, "SpringJoint2D", false},
    {232, 230, "DistanceJoint2D", false},
    {233, 230, "HingeJoint2D", false},
    {234, 230, "SliderJoint2D", false},};

// Linear scan over the whole table; null when the ID is not in it.
const ClassTableEntry* FindTableEntry(int classID)
{
    for (const ClassTableEntry& entry : kEngineClassTable)
    {
        if (entry.classID == classID)
            return &entry;
    }
    return nullptr;
}

// The recursion ends at a base that is already registered, absent from the table, or -1, so its
// depth is at most the length of the base chain.
void RegisterFromTable(const ClassTableEntry& entry)
{
    // Classes already registered, by their own register callback or by an earlier step of this
    // walk, keep their record and factory.
    if (Object::FindClassRecord(entry.classID) != nullptr)
        return;
    // RegisterClass resolves the base only at registration, so a missing base is registered first,
    // recursively up its chain. Example: AnimationClip (74) pulls in Motion (207), whose base
    // NamedObject (130) is already present. A base not found in the table is skipped, and the
    // class then gets no base.
    if (entry.baseClassID >= 0 && Object::FindClassRecord(entry.baseClassID) == nullptr)
    {
        const ClassTableEntry* base = FindTableEntry(entry.baseClassID);
        if (base != nullptr)
            RegisterFromTable(*base);
    }
    // Entered with size 0 and no factory; these records serve IDs, names and derivation.
    Object::RegisterClass(entry.classID, entry.baseClassID, entry.name, 0, nullptr, entry.isAbstract);
}
} // namespace

// count is set to the number of entries on every call.
const ClassTableEntry* GetEngineClassTable(int& count)
{
    count = int(sizeof(kEngineClassTable) / sizeof(kEngineClassTable[0]));
    return kEngineClassTable;
}

// Called from InitializeAllClasses after every register callback has run and before the derivation
// matrix is built.
void RegisterUnbuiltEngineClasses()
{
    // The classes built into the object core itself always come with their factories.
    Object::RegisterObjectClass();
    // Registered ahead of the walk, so the table's entries for 0, 18 and 130 find them present and
    // are skipped; Object goes first, as the root of the other two.
    EditorExtension::RegisterClass();
    NamedObject::RegisterClass();
    // Each entry registers itself and any missing bases; entries already present return at once,
    // so the walk creates one record per ID.
    for (const ClassTableEntry& entry : kEngineClassTable)
        RegisterFromTable(entry);
}
