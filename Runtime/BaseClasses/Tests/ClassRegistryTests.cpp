// The class registry over the engine's class table: names, bases, derivation, and the class callbacks.
#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tests/ObjectTestSupport.h"

namespace
{
// Adds nothing to ObjectCoreTest; each test relies on the registered classes and the console
// capture that the base fixture provides.
class ClassRegistryTest : public ObjectCoreTest
{
};

// Collects every registered class ID. Passing false as the last argument keeps abstract classes as
// well; the Behaviour test shows that true leaves them out. Starting from Object reaches every
// class, because each registered class derives from Object.
std::vector<int> RegisteredIDs()
{
    std::vector<int> ids;
    Object::FindAllDerivedClasses(ClassID(Object), ids, false);
    return ids;
}
} // namespace

TEST_F(ClassRegistryTest, TheWholeEngineClassTableIsRegistered)
{
    int count = 0;
    const ClassTableEntry* table = GetEngineClassTable(count);
    // The engine table holds 124 entries, and the loop checks each of them against the registry.
    ASSERT_EQ(count, 124);
    for (int i = 0; i < count; ++i)
    {
        const ClassTableEntry& entry = table[i];
        SCOPED_TRACE(entry.name);
        if (i > 0)
        {
            // IDs must rise strictly through the table, so a repeated or out-of-order entry fails
            // here.
            EXPECT_LT(table[i - 1].classID, entry.classID);
        }
        const ClassRecord* record = Object::FindClassRecord(entry.classID);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->className, entry.name);
        EXPECT_EQ(record->isAbstract, entry.isAbstract);
        EXPECT_EQ(Object::StringToClassID(entry.name), entry.classID);
        // A negative base ID marks a root entry, and the registry reports 0 as its superclass
        // instead of the negative value.
        EXPECT_EQ(Object::GetSuperClassID(entry.classID), entry.baseClassID < 0 ? 0 : entry.baseClassID);
        if (entry.baseClassID >= 0)
        {
            // Every base that an entry names must itself be registered, so following base links
            // never leads to an unknown ID.
            EXPECT_NE(Object::FindClassRecord(entry.baseClassID), nullptr);
        }
    }
    // The table plus the two test classes.
    EXPECT_EQ(RegisteredIDs().size(), 126u);
    // Classes built in this library carry their factories and sizes.
    EXPECT_NE(Object::FindClassRecord(ClassID(EditorExtension))->factory, nullptr);
    // The recorded size is sizeof of the C++ class.
    EXPECT_EQ(Object::FindClassRecord(ClassID(EditorExtension))->size, int(sizeof(EditorExtension)));
    EXPECT_NE(Object::FindClassRecord(ClassID(NamedObject))->factory, nullptr);
    // Object has no factory, while NamedObject has one even though its record is abstract.
    EXPECT_EQ(Object::FindClassRecord(ClassID(Object))->factory, nullptr);
}

TEST_F(ClassRegistryTest, DerivationAnswersFollowTheBaseLinks)
{
    // Each case asks whether classID derives from baseID, one or more base links away. The
    // expected answer is true only when baseID lies on classID's chain of bases.
    struct Case
    {
        int classID;
        int baseID;
        bool derives;
    };
    // ID 7 has no class; the lookup test lists it among the gaps. It derives from nothing, not
    // even Object, and nothing derives from it.
    const Case cases[] = {
        {ClassID(Transform), ClassID(Component), true},
        {ClassID(Component), ClassID(Transform), false},
        {ClassID(Cubemap), ClassID(Texture), true},
        {ClassID(Cubemap), ClassID(NamedObject), true},
        {ClassID(Shader), ClassID(TextAsset), true},
        {ClassID(MonoScript), ClassID(Shader), false},
        {ClassID(SliderJoint2D), ClassID(Behaviour), true},
        {ClassID(HingeJoint), ClassID(Behaviour), false},
        {ClassID(AudioListener), ClassID(AudioBehaviour), true},
        {ClassID(AnimationClip), ClassID(Motion), true},
        {ClassID(TimeManager), ClassID(GameManager), true},
        {ClassID(SceneSettings), ClassID(GlobalGameManager), false},
        {ClassID(GameObject), ClassID(Component), false},
        {ClassID(TerrainData), ClassID(Component), false},
        {ClassID(PolygonCollider2D), ClassID(PolygonColliderBase2D), true},
        {ClassID(DerivedTrackingObject), ClassID(EditorExtension), true},
        {7, ClassID(Object), false},
        {ClassID(Transform), 7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.classID << " from " << c.baseID);
        EXPECT_EQ(Object::ClassDerivesFrom(c.classID, c.baseID), c.derives);
    }
    // Derivation is reflexive, and every registered class reaches Object.
    for (int id : RegisteredIDs())
    {
        EXPECT_TRUE(Object::ClassDerivesFrom(id, id)) << id;
        EXPECT_TRUE(Object::ClassDerivesFrom(id, ClassID(Object))) << id;
    }
}

TEST_F(ClassRegistryTest, FindAllDerivedClassesListsAscendingIDsWithOrWithoutAbstractOnes)
{
    // These are Behaviour's concrete descendants, listed in the ascending order the call returns
    // them.
    const std::vector<int> concreteBehaviours = {20,  58,  60,  61,  68,  75,  81,  82,  92,  95,
                                                 108, 111, 114, 123, 160, 163, 164, 165, 166, 167,
                                                 168, 169, 170, 191, 195, 208, 231, 232, 233, 234};
    std::vector<int> found;
    // With true, abstract classes are left out of the result.
    Object::FindAllDerivedClasses(ClassID(Behaviour), found, true);
    EXPECT_EQ(found, concreteBehaviours);

    std::vector<int> all;
    Object::FindAllDerivedClasses(ClassID(Behaviour), all, false);
    // Including abstract classes gives 37 entries, so 7 of them are abstract; the loop below finds
    // these as the IDs missing from the concrete list.
    EXPECT_EQ(all.size(), 37u);
    std::vector<int> abstractOnes;
    for (int id : all)
    {
        if (std::find(concreteBehaviours.begin(), concreteBehaviours.end(), id) == concreteBehaviours.end())
            abstractOnes.push_back(id);
    }
    EXPECT_EQ(abstractOnes, (std::vector<int>{8, 53, 69, 180, 181, 183, 230}));

    // Appends to what the caller already has.
    std::vector<int> appended = {-5};
    // The existing -5 is kept, and Texture's concrete descendants are added after it in ascending
    // order.
    Object::FindAllDerivedClasses(ClassID(Texture), appended, true);
    EXPECT_EQ(appended, (std::vector<int>{-5, 28, 84, 89, 158}));
}

TEST_F(ClassRegistryTest, NameAndBaseLookupsAnswerNoneForUnknowns)
{
    // Name lookup is exact and case-sensitive. A lowercase name, a trailing space and the empty
    // string all give -1.
    EXPECT_EQ(Object::StringToClassID("GameObject"), 1);
    EXPECT_EQ(Object::StringToClassID(std::string("GameObject")), 1);
    EXPECT_EQ(Object::StringToClassID("gameobject"), -1);
    EXPECT_EQ(Object::StringToClassID("GameObject "), -1);
    EXPECT_EQ(Object::StringToClassID(""), -1);
    // Object is the root and reports superclass 0; GameObject's base is 18.
    EXPECT_EQ(Object::GetSuperClassID(ClassID(Object)), 0);
    EXPECT_EQ(Object::GetSuperClassID(ClassID(GameObject)), 18);
    EXPECT_EQ(Object::ClassIDToString(ClassID(MonoBehaviour)), "MonoBehaviour");

    // None of these IDs has a class: free IDs, kClassSlotCount (reported as 235 in the
    // out-of-range test) and a negative ID. For each, the lookups return their "none" values: an
    // empty name, a null record and superclass 0.
    const int gaps[] = {7, 10, 14, 16, 17, 22, 100, 202, 235, -3};
    for (int id : gaps)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(Object::ClassIDToString(id), "");
        EXPECT_EQ(Object::FindClassRecord(id), nullptr);
        EXPECT_EQ(Object::GetSuperClassID(id), 0);
        // Unknown IDs take no part in derivation in either direction.
        for (int other : RegisteredIDs())
        {
            EXPECT_FALSE(Object::ClassDerivesFrom(id, other));
            EXPECT_FALSE(Object::ClassDerivesFrom(other, id));
        }
    }
}

TEST_F(ClassRegistryTest, ASecondRegistrationOfAClassIsIgnored)
{
    // Registering an ID that already exists, with another name and base, changes nothing. Unlike
    // the refusals in the out-of-range test, it also prints nothing.
    Object::RegisterClass(ClassID(Transform), ClassID(Object), "NotATransform", 8, nullptr, true);
    EXPECT_EQ(Object::ClassIDToString(ClassID(Transform)), "Transform");
    EXPECT_EQ(Object::GetSuperClassID(ClassID(Transform)), ClassID(Component));
    EXPECT_EQ(Object::StringToClassID("NotATransform"), -1);
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(ClassRegistryTest, ClassesRegisteredAfterStartUpJoinTheDerivationMatrix)
{
    // ID 210 is free: a late class under TrackingObject.
    Object::RegisterClass(210, ClassID(TrackingObject), "LateClass", 16, nullptr, false);
    // The late class is visible to derivation queries at once, with no rebuild. It reaches
    // EditorExtension through TrackingObject, and the reverse question is false.
    EXPECT_TRUE(Object::ClassDerivesFrom(210, ClassID(EditorExtension)));
    EXPECT_TRUE(Object::ClassDerivesFrom(210, 210));
    EXPECT_FALSE(Object::ClassDerivesFrom(ClassID(TrackingObject), 210));
    std::vector<int> found;
    Object::FindAllDerivedClasses(ClassID(TrackingObject), found, true);
    // TrackingObject's concrete descendants now include 210, placed after 200 and 201 in ID order.
    EXPECT_EQ(found, (std::vector<int>{200, 201, 210}));
    // Rebuilding from scratch gives the same answers.
    BuildClassDerivationMatrix();
    // After a full rebuild, the late class still derives from its base.
    EXPECT_TRUE(Object::ClassDerivesFrom(210, ClassID(TrackingObject)));
}

TEST_F(ClassRegistryTest, OutOfRangeOrDuplicateNamesAreRefusedWithAMessage)
{
    // kClassSlotCount is one past the last usable slot, since 234 is registered. Registering it is
    // refused with a message that names 235.
    Object::RegisterClass(kClassSlotCount, ClassID(Object), "TooHigh", 8, nullptr, false);
    EXPECT_EQ(Object::FindClassRecord(kClassSlotCount), nullptr);
    EXPECT_TRUE(ConsoleCapture::Contains("ClassID: 235 cannot be registered"));

    // A free ID whose name is already taken is refused as well, and the name keeps mapping to
    // Transform.
    Object::RegisterClass(211, ClassID(Object), "Transform", 8, nullptr, false);
    EXPECT_EQ(Object::FindClassRecord(211), nullptr);
    EXPECT_EQ(Object::StringToClassID("Transform"), ClassID(Transform));
    EXPECT_TRUE(ConsoleCapture::Contains("The class name Transform of ClassID: 211 is already registered"));
}

namespace
{
// The class callbacks append to this log in the order they run.
std::vector<std::string> gCallbackLog;
void InitA() { gCallbackLog.push_back("init 212"); }
void InitB() { gCallbackLog.push_back("init 213"); }
void PostA() { gCallbackLog.push_back("post 212"); }
void CleanA() { gCallbackLog.push_back("clean 212"); }
void CleanB() { gCallbackLog.push_back("clean 213"); }
// Register function for 213. It is itself added from inside RegisterA while the register pass is
// running.
void RegisterLateB()
{
    Object::RegisterObjectClass();
    Object::RegisterClass(213, ClassID(Object), "CallbackB", 8, nullptr, false);
}
// Register function for 212. Besides registering CallbackA, it adds a whole callback set for 213
// during the pass.
void RegisterA()
{
    Object::RegisterObjectClass();
    Object::RegisterClass(212, ClassID(Object), "CallbackA", 8, nullptr, false);
    // A register function may register further callbacks; the loop must still reach them.
    RegisterClassCallbacks(213, RegisterLateB, InitB, nullptr, CleanB);
}
void Replacement() { gCallbackLog.push_back("replacement"); }
} // namespace

TEST_F(ClassRegistryTest, ClassCallbacksRunInClassIDOrderAndDuplicatesAreReported)
{
    // Running the cleanups empties the fixture's callback table. The core is then rebuilt, so only
    // 212 and 213 are added below.
    CallCleanupClassCallbacks(); // the fixture's table: start from none
    gCallbackLog.clear();
    CleanupObjectCore();
    InitializeObjectCore();

    RegisterClassCallbacks(212, RegisterA, InitA, PostA, CleanA);
    // Runs the register functions. RegisterA adds 213, and the pass still reaches it, so both
    // names exist afterwards.
    InitializeAllClasses();
    EXPECT_EQ(Object::ClassIDToString(212), "CallbackA");
    EXPECT_EQ(Object::ClassIDToString(213), "CallbackB");
    EXPECT_TRUE(Object::ClassDerivesFrom(213, ClassID(Object)));

    CallInitializeClassCallbacks();
    CallPostInitializeClassCallbacks();
    // Init callbacks run in class ID order, 212 then 213. Only 212 logs a post step, because 213's
    // post callback is null.
    EXPECT_EQ(gCallbackLog, (std::vector<std::string>{"init 212", "init 213", "post 212"}));

    ConsoleCapture::Clear();
    // Registering 213 a second time logs exactly one message, which begins with the duplicate-ID
    // text.
    RegisterClassCallbacks(213, nullptr, Replacement, nullptr, nullptr);
    ASSERT_EQ(ConsoleCapture::Messages().size(), 1u);
    EXPECT_EQ(ConsoleCapture::First().find("ClassID: 213 is already registered. ClassID's have to be unique"), 0u);
    // The later registration wins.
    gCallbackLog.clear();
    CallInitializeClassCallbacks();
    // Init now runs Replacement where InitB used to run.
    EXPECT_EQ(gCallbackLog, (std::vector<std::string>{"init 212", "replacement"}));

    gCallbackLog.clear();
    CallCleanupClassCallbacks();
    // Only 212 cleans up, because the replacement set for 213 has a null cleanup.
    EXPECT_EQ(gCallbackLog, (std::vector<std::string>{"clean 212"}));
    // The table is gone: nothing runs twice.
    CallCleanupClassCallbacks();
    // The second cleanup runs nothing, so the log still holds one entry.
    EXPECT_EQ(gCallbackLog.size(), 1u);
}
