// Bucketing and the two wake orders of the awake-from-load queue.
#include <gtest/gtest.h>

#include <map>

#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/Tests/ObjectTestSupport.h"

namespace
{
// TearDown removes the static script-order function before the base teardown, so ExecutionOrderOf
// cannot reach later tests. AwokenIDs lists the instance IDs of the "awake" entries in log order.
class AwakeFromLoadQueueTest : public ObjectCoreTest
{
protected:
    void TearDown() override
    {
        AwakeFromLoadQueue::SetScriptExecutionOrderFunction(nullptr);
        ObjectCoreTest::TearDown();
    }

    static std::vector<int> AwokenIDs()
    {
        std::vector<int> ids;
        for (const TrackingEvent& e : TrackingLog())
        {
            if (e.what == "awake")
                ids.push_back(e.instanceID);
        }
        return ids;
    }
};

// Script order by instance ID; an ID missing from the map counts as 0, which is how tieLow and
// tieHigh tie.
std::map<int, int> gExecutionOrder;
int ExecutionOrderOf(Object* object)
{
    auto it = gExecutionOrder.find(object->GetInstanceID());
    return it != gExecutionOrder.end() ? it->second : 0;
}
} // namespace

TEST_F(AwakeFromLoadQueueTest, ClassesGoToTheirBuckets)
{
    struct Case
    {
        int classID;
        int bucket;
    };
    // Expected buckets: 0 managers, 1 assets, 2 rigidbodies (2D too), 3 GameObject and ordinary
    // components, 4 Animator, 5 TerrainData, 6 MonoBehaviour. TrackingObject and EditorExtension
    // are expected in 1.
    const Case cases[] = {
        {ClassID(Animator), 4},          {ClassID(MonoBehaviour), 6},  {ClassID(TerrainData), 5},
        {ClassID(GameObject), 3},        {ClassID(Rigidbody), 2},      {ClassID(Rigidbody2D), 2},
        {ClassID(Transform), 3},         {ClassID(Camera), 3},         {ClassID(BoxCollider), 3},
        {ClassID(RenderSettings), 0},    {ClassID(TimeManager), 0},    {ClassID(NavMeshSettings), 0},
        {ClassID(Texture2D), 1},         {ClassID(Material), 1},       {ClassID(MonoScript), 1},
        {ClassID(TrackingObject), 1},    {ClassID(EditorExtension), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AwakeFromLoadQueue::DetermineQueueIndex(c.classID), c.bucket) << c.classID;
}

TEST_F(AwakeFromLoadQueueTest, ALevelAwakesManagersAssetsBodiesComponentsAnimatorsTerrainThenScripts)
{
    // Loaded objects arrive in file order, not in wake order; IDs within a bucket decide.
    struct Loaded
    {
        int classID;
        int instanceID;
    };
    const Loaded loaded[] = {
        {ClassID(MonoBehaviour), 2}, {ClassID(TerrainData), 4}, {ClassID(Animator), 6},
        {ClassID(Transform), 8},     {ClassID(Rigidbody), 10},  {ClassID(Texture2D), 12},
        {ClassID(RenderSettings), 14}, {ClassID(MonoBehaviour), 16}, {ClassID(GameObject), 18},
    };
    AwakeFromLoadQueue queue(kMemDefaultId);
    queue.Reserve(4);
    std::vector<StandInObject*> objects;
    for (const Loaded& l : loaded)
    {
        StandInObject* object = NewWithObjectLabel<StandInObject>(kMemBaseObjectId, kMemBaseObjectId,
                                                                  l.classID);
        object->AssignInstanceID(l.instanceID);
        queue.Add(*object);
        objects.push_back(object);
    }
    EXPECT_TRUE(queue.IsInQueue(*objects[0]));
    // Not in the map before registration: awakening now would skip everything.
    EXPECT_EQ(Object::LookupObjectByInstanceID(2), nullptr);
    // Registration puts every queued object into the instance-ID map, which the lookups below
    // confirm.
    queue.RegisterLoadedObjects();
    for (StandInObject* object : objects)
        EXPECT_EQ(Object::LookupObjectByInstanceID(object->GetInstanceID()), object);

    queue.AwakeFromLoad(AwakeMode(kAwakeLoadedFromFile | kAwakeLoadedOnLoadingThread));
    // Traced by bucket: RenderSettings 14, Texture2D 12, Rigidbody 10, then Transform 8 before
    // GameObject 18 (lower ID first), Animator 6, TerrainData 4, and the scripts 2 then 16.
    EXPECT_EQ(AwokenIDs(), (std::vector<int>{14, 12, 10, 8, 18, 6, 4, 2, 16}));
    // Every object receives the mode as passed, 3.
    for (const TrackingEvent& e : TrackingLog())
        EXPECT_EQ(e.mode, 3);
}

TEST_F(AwakeFromLoadQueueTest, ScriptOrderAwakesByExecutionOrderThenHigherIDFirst)
{
    gExecutionOrder.clear();
    AwakeFromLoadQueue::SetScriptExecutionOrderFunction(ExecutionOrderOf);
    AwakeFromLoadQueue queue;
    // Components keep insertion order in the script-order form.
    StandInObject* transform = NewStandIn(ClassID(Transform));       // -12
    StandInObject* lateScript = NewStandIn(ClassID(MonoBehaviour));  // -14
    StandInObject* earlyScript = NewStandIn(ClassID(MonoBehaviour)); // -16
    StandInObject* tieLow = NewStandIn(ClassID(MonoBehaviour), 20);
    StandInObject* tieHigh = NewStandIn(ClassID(MonoBehaviour), 40);
    StandInObject* camera = NewStandIn(ClassID(Camera));             // -18
    gExecutionOrder[lateScript->GetInstanceID()] = 5;
    gExecutionOrder[earlyScript->GetInstanceID()] = -10;
    // tieLow and tieHigh have no script order: 0.
    for (StandInObject* o : {camera, tieLow, lateScript, transform, earlyScript, tieHigh})
        queue.Add(*o);

    queue.AwakeFromLoadScriptOrder(kAwakeCreatedByCode);
    // The non-script components come first in insertion order (camera -18, transform -12). The
    // scripts follow by rising order: earlyScript (-10) is -16, the two 0s go higher ID first (40,
    // 20), and lateScript (5) is -14 last.
    EXPECT_EQ(AwokenIDs(), (std::vector<int>{-18, -12, -16, 40, 20, -14}));
    for (const TrackingEvent& e : TrackingLog())
        EXPECT_EQ(e.mode, int(kAwakeCreatedByCode));

    // Without the scripting host every script counts as order 0: higher ID first.
    TrackingLog().clear();
    AwakeFromLoadQueue::SetScriptExecutionOrderFunction(nullptr);
    AwakeFromLoadQueue scripts;
    for (StandInObject* o : {lateScript, tieLow, earlyScript, tieHigh})
        scripts.Add(*o);
    scripts.AwakeFromLoadScriptOrder(kAwakeActivation);
    // All four are order 0, so only descending ID decides: 40, 20, -14, -16.
    EXPECT_EQ(AwokenIDs(), (std::vector<int>{40, 20, -14, -16}));
}

TEST_F(AwakeFromLoadQueueTest, ObjectsDestroyedByAnEarlierHookAreSkipped)
{
    AwakeFromLoadQueue queue;
    // kCreateDefault registers each object in the map, so the hook below can find 32 by lookup.
    TrackingObject* first = static_cast<TrackingObject*>(
        Object::CreateObjectOfClass(ClassID(TrackingObject), 30, kMemBaseObjectId, kCreateDefault));
    TrackingObject* victim = static_cast<TrackingObject*>(
        Object::CreateObjectOfClass(ClassID(TrackingObject), 32, kMemBaseObjectId, kCreateDefault));
    TrackingObject* last = static_cast<TrackingObject*>(
        Object::CreateObjectOfClass(ClassID(TrackingObject), 34, kMemBaseObjectId, kCreateDefault));
    // Destroys victim while the queue is waking; the queue has to notice that 32 is gone and not
    // touch it.
    first->onAwake = [](TrackingObject*) { DestroySingleObject(Object::LookupObjectByInstanceID(32)); };
    queue.Add(*last);
    queue.Add(*victim);
    queue.Add(*first);
    queue.AwakeFromLoad(kAwakeLoadedFromFile);
    // They are added as 34, 32, 30 but woken by ascending ID; 32 is dropped because it was
    // destroyed before its turn.
    EXPECT_EQ(AwokenIDs(), (std::vector<int>{30, 34}));
    // The skip makes no console message.
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
    (void)victim;
}

TEST_F(AwakeFromLoadQueueTest, BucketsCanBeAwokenAndClearedOneByOne)
{
    AwakeFromLoadQueue queue;
    StandInObject* manager = NewStandIn(ClassID(RenderSettings), 50);
    StandInObject* otherManager = NewStandIn(ClassID(LightmapSettings), 48);
    StandInObject* asset = NewStandIn(ClassID(Texture2D), 46);
    queue.Add(*manager);
    queue.Add(*asset);
    queue.Add(*otherManager);
    // Only the managers bucket wakes, lower ID first (48, 50), although 50 was added first; the
    // asset 46 stays queued.
    queue.AwakeBucket(AwakeFromLoadQueue::kManagersQueue, AwakeMode(3));
    EXPECT_EQ(AwokenIDs(), (std::vector<int>{48, 50}));
    // Clearing one bucket leaves the others, so the asset is still there.
    queue.ClearBucket(AwakeFromLoadQueue::kManagersQueue);
    EXPECT_TRUE(queue.GetBucket(AwakeFromLoadQueue::kManagersQueue).empty());
    EXPECT_EQ(queue.GetBucket(AwakeFromLoadQueue::kAssetQueue).size(), 1u);
    // Clear empties every bucket, so nothing is left to wake afterwards.
    queue.Clear();
    EXPECT_FALSE(queue.IsInQueue(*asset));
    // The log is cleared so that only wakes after Clear are counted.
    TrackingLog().clear();
    queue.AwakeFromLoad(kAwakeDefault);
    EXPECT_TRUE(AwokenIDs().empty());
}
