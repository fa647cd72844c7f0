// Transform hierarchy: scale classes, re-parenting (refusals, sibling order, world space kept), change
// notification, the repairs done after loading, and path lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/GameObjects/Tests/SceneTestSupport.h"

namespace
{
class TransformHierarchyTest : public SceneTest
{
  protected:
    // Lists the children in slot order, so a test can compare sibling order with one vector
    // comparison.
    std::vector<Transform*> Children(const Transform& t)
    {
        std::vector<Transform*> out;
        for (uint32_t i = 0; i < t.GetChildrenCount(); ++i)
            out.push_back(t.GetChild(i));
        return out;
    }
    // Keeps only the transform-changed events, so awake or deactivate entries in the same log do
    // not disturb the comparisons.
    std::vector<SceneEvent> TransformChanges()
    {
        std::vector<SceneEvent> out;
        for (const SceneEvent& e : SceneLog())
        {
            if (e.what == "transformChanged")
                out.push_back(e);
        }
        return out;
    }
};
} // namespace

TEST_F(TransformHierarchyTest, ScaleClassOfLocalScale)
{
    struct Row
    {
        Vector3f scale;
        int scaleClass;
    };
    // Near-identity scales are classed by a tolerance: 1.00005 on one axis still counts as no
    // scale, while 1.0002 already counts as non-uniform. An all-zero scale counts as uniform.
    const Row rows[] = {
        {{1, 1, 1}, kScaleNone},
        {{2, 2, 2}, kScaleUniform},
        {{1, 1, 1.00005f}, kScaleNone},
        {{-1, -1, -1}, 6},
        {{1, -1, 1}, 6},
        {{1, 2, 3}, kScaleNonUniform},
        {{0, 0, 0}, kScaleUniform},
        {{-1, -2, 3}, kScaleNonUniform},
        {{1, 1, 1.0002f}, kScaleNonUniform},
    };
    Transform* t = MakeTransform("Scaled");
    for (const Row& row : rows)
    {
        t->SetLocalScale(row.scale);
        EXPECT_EQ(row.scaleClass, t->GetLocalScaleClass()) << row.scale.x << " " << row.scale.y << " " << row.scale.z;
    }
}

TEST_F(TransformHierarchyTest, ReparentingIntoACycleIsRefusedWithoutChange)
{
    Transform* root = MakeTransform("Root");
    Transform* child = MakeTransform("Child", root);
    Transform* grandChild = MakeTransform("GrandChild", child);
    root->SetLocalPosition(Vector3f(1, 2, 3));
    // Log and console are cleared after the setup moves, so only what the refused calls do is left
    // to inspect.
    SceneLog().clear();
    ConsoleCapture::Clear();

    // Each of these would make a transform its own ancestor: the root under its grandchild, the
    // root under itself, and the child under its own child. Every one returns false and logs
    // nothing.
    EXPECT_FALSE(root->SetParent(grandChild));
    EXPECT_FALSE(root->SetParent(root));
    EXPECT_FALSE(child->SetParent(grandChild));
    EXPECT_EQ(nullptr, root->GetParent());
    EXPECT_EQ(root, child->GetParent());
    EXPECT_EQ((std::vector<Transform*>{child}), Children(*root));
    EXPECT_EQ((std::vector<Transform*>{grandChild}), Children(*child));
    EXPECT_EQ(Vector3f(1, 2, 3), root->GetLocalPosition());
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
    // The hierarchy is unchanged: GrandChild is still two levels below Root. IsChildOf counts a
    // transform as a child of itself and is false for a null parent.
    EXPECT_EQ(2, grandChild->GetDepth());
    EXPECT_EQ(root, grandChild->GetRoot());
    EXPECT_TRUE(grandChild->IsChildOf(root));
    EXPECT_TRUE(grandChild->IsChildOf(grandChild));
    EXPECT_FALSE(root->IsChildOf(grandChild));
    EXPECT_FALSE(root->IsChildOf(nullptr));
}

TEST_F(TransformHierarchyTest, ReparentingIsRefusedDuringDestructionAndActivation)
{
    Transform* parent = MakeTransform("Parent");
    Transform* child = MakeTransform("Child", parent);
    Transform* other = MakeTransform("Other");
    RecordingComponent* listener = AddComponent<RecordingComponent>(parent->GetGameObject());

    // While the parent's game object is being deactivated, its hierarchy is locked.
    static Transform* sMoving;
    // The hook is a function pointer, so the lambda cannot capture anything; its inputs and its
    // result travel through statics instead.
    static Transform* sTarget;
    static bool sResult;
    sMoving = child;
    sTarget = other;
    listener->onDeactivate = [](RecordingComponent*) { sResult = sMoving->SetParent(sTarget); };
    // Deactivation calls the listener's Deactivate, which runs the hook while the parent's
    // hierarchy is locked. The move is refused with exactly one error.
    parent->GetGameObject().SetActive(0);
    EXPECT_FALSE(sResult);
    EXPECT_EQ(parent, child->GetParent());
    ASSERT_EQ(1,
              ConsoleCapture::Count("Cannot change GameObject hierarchy while activating or deactivating the parent."));
    EXPECT_EQ(1, ConsoleCapture::Count("Line: 250"));

    ConsoleCapture::Clear();
    // A target whose game object is being destroyed is refused too, but with no console message.
    other->GetGameObject().BeginDestruction();
    EXPECT_FALSE(child->SetParent(other));
    EXPECT_EQ(parent, child->GetParent());
    EXPECT_TRUE(ConsoleCapture::Messages().empty());
}

TEST_F(TransformHierarchyTest, ReattachingMovesToTheEndOfTheSiblings)
{
    Transform* parent = MakeTransform("Parent");
    Transform* a = MakeTransform("A", parent);
    Transform* b = MakeTransform("B", parent);
    Transform* c = MakeTransform("C", parent);
    // Setting the parent a transform already has still moves it to the last slot: [A, B, C]
    // becomes [B, C, A].
    EXPECT_TRUE(a->SetParent(parent));
    EXPECT_EQ((std::vector<Transform*>{b, c, a}), Children(*parent));
    EXPECT_TRUE(b->SetParent(nullptr));
    EXPECT_EQ((std::vector<Transform*>{c, a}), Children(*parent));
    // For a transform that is not a child, FindChildSlot returns the child count (here 2) rather
    // than a slot.
    EXPECT_EQ(parent->GetChildrenCount(), parent->FindChildSlot(b));
    EXPECT_EQ(1u, parent->FindChildSlot(a));
}

TEST_F(TransformHierarchyTest, ReparentingKeepsWorldPoseAndDropsShear)
{
    Transform* parent = MakeTransform("Parent");
    parent->SetLocalPosition(Vector3f(3, -1, 2));
    parent->SetLocalRotation(AxisAngleToQuaternion(Vector3f::zAxis, float(M_PI / 4)));
    // A non-uniform parent scale under a 45-degree rotation means the child's old world matrix
    // cannot be rebuilt exactly from a rotation and a per-axis scale.
    parent->SetLocalScale(Vector3f(2, 1, 1));
    Transform* child = MakeTransform("Child");
    child->SetLocalPosition(Vector3f(1, 2, 3));
    child->SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f(1, 1, 0)), 0.7f));
    child->SetLocalScale(Vector3f(1, 2, 3));
    const Vector3f position = child->GetPosition();
    const Quaternionf rotation = child->GetRotation();

    // Re-parenting keeps the world position and world rotation within 1e-5, while the local values
    // are recomputed against the parent.
    ASSERT_TRUE(child->SetParent(parent));
    EXPECT_TRUE(CompareApproximately(position, child->GetPosition(), 1e-5f));
    EXPECT_TRUE(CompareApproximately(rotation, child->GetRotation(), 1e-5f));
    // The new local scale is the diagonal of G^-1 W, with G the parent side at unit local scale and W the old
    // world rotation-and-scale: what a per-axis scale can keep.
    Matrix3x3f parentScale;
    parentScale.SetScale(Vector3f(2, 1, 1));
    Matrix3x3f rotationOnly;
    QuaternionToMatrix(child->GetLocalRotation(), rotationOnly);
    Matrix3x3f parentRotation;
    QuaternionToMatrix(parent->GetRotation(), parentRotation);
    // The parent's world rotation, times its local scale, times the child's new local rotation:
    // everything above the child's own scale.
    Matrix3x3f g = parentRotation * parentScale * rotationOnly;
    g.Invert();
    Matrix3x3f w;
    QuaternionToMatrix(rotation, w);
    Matrix3x3f s;
    s.SetScale(Vector3f(1, 2, 3));
    const Matrix3x3f expected = g * (w * s);
    EXPECT_NEAR(expected.Get(0, 0), child->GetLocalScale().x, 1e-4f);
    EXPECT_NEAR(expected.Get(1, 1), child->GetLocalScale().y, 1e-4f);
    EXPECT_NEAR(expected.Get(2, 2), child->GetLocalScale().z, 1e-4f);
    EXPECT_EQ(kScaleNonUniform, child->GetLocalScaleClass());
}

TEST_F(TransformHierarchyTest, ChangeReachesDescendantsDepthFirstWithTheMovedBit)
{
    Transform* root = MakeTransform("Root");
    Transform* a = MakeTransform("A", root);
    Transform* a1 = MakeTransform("A1", a);
    Transform* b = MakeTransform("B", root);
    RecordingComponent* rootListener = AddComponent<RecordingComponent>(root->GetGameObject());
    RecordingComponent* aListener = AddComponent<RecordingComponent>(a->GetGameObject());
    RecordingComponent* a1Listener = AddComponent<RecordingComponent>(a1->GetGameObject());
    RecordingComponent* bListener = AddComponent<RecordingComponent>(b->GetGameObject());
    // The change flags are cleared first, so the checks further down show that the notification
    // set them again.
    for (Transform* t : {root, a, a1, b})
        t->SetHasChanged(false);
    SceneLog().clear();

    // The root receives the mask as sent, 18. Every descendant receives 19, which adds the 1 bit,
    // and the order is root, A, A1, B: A's subtree is finished before its sibling B.
    root->SendTransformChanged(kRotatedBit | 16);
    const std::vector<SceneEvent> expected = {
        {"transformChanged", rootListener->GetInstanceID(), 18},
        {"transformChanged", aListener->GetInstanceID(), 19},
        {"transformChanged", a1Listener->GetInstanceID(), 19},
        {"transformChanged", bListener->GetInstanceID(), 19},
    };
    EXPECT_EQ(expected, TransformChanges());
    for (Transform* t : {root, a, a1, b})
        EXPECT_TRUE(t->GetHasChanged());

    // Without listeners a change only marks the subtree.
    b->GetGameObject().RemoveComponentAtIndex(1);
    SceneLog().clear();
    b->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(TransformChanges().empty());

    // Each operation's own mask.
    struct Row
    {
        const char* what;
        void (*apply)(Transform*);
        int mask;
    };
    // The first event's value is the mask that each setter sends. The reset sends 43, which adds
    // to the scale mask of 11.
    const Row rows[] = {
        {"local position", [](Transform* t) { t->SetLocalPosition(Vector3f(0, 1, 0)); }, 1},
        {"rotation", [](Transform* t) { t->SetRotation(Quaternionf::identity); }, 2},
        {"position and rotation",
         [](Transform* t) { t->SetPositionAndRotation(Vector3f::zero, Quaternionf::identity); }, 3},
        {"scale", [](Transform* t) { t->SetLocalScale(Vector3f(2, 2, 2)); }, 11},
        {"reset", [](Transform* t) { t->ResetToDefaults(); }, 43},
    };
    for (const Row& row : rows)
    {
        SceneLog().clear();
        row.apply(a1);
        ASSERT_FALSE(TransformChanges().empty()) << row.what;
        EXPECT_EQ(row.mask, TransformChanges()[0].value) << row.what;
    }
}

TEST_F(TransformHierarchyTest, ReparentingReactivatesByTheNewParentsState)
{
    Transform* inactiveParent = MakeTransform("Off");
    inactiveParent->GetGameObject().SetActive(0);
    Transform* child = MakeTransform("Child");
    RecordingComponent* component = AddComponent<RecordingComponent>(child->GetGameObject());
    SceneLog().clear();
    // Moving under an inactive parent makes the child inactive in the hierarchy and deactivates
    // its component. Moving it back to the root makes it active again.
    child->SetParent(inactiveParent);
    EXPECT_FALSE(child->GetGameObject().IsActive());
    ASSERT_FALSE(SceneLog().empty());
    bool deactivated = false;
    for (const SceneEvent& e : SceneLog())
        deactivated |= e.what == "deactivate" && e.instanceID == component->GetInstanceID();
    EXPECT_TRUE(deactivated);
    child->SetParent(nullptr);
    EXPECT_TRUE(child->GetGameObject().IsActive());
}

TEST_F(TransformHierarchyTest, LoadRepairsOfLocalValuesAndChildLists)
{
    Transform* parent = MakeTransform("Parent");
    Transform* kept = MakeTransform("Kept", parent);
    Transform* stranger = MakeTransform("Stranger");
    Transform* unlisted = MakeTransform("Unlisted");
    // Only the child's parent link is set, so Parent's list does not mention Unlisted until
    // CheckConsistency adds it.
    unlisted->SetParentInternal(parent);

    Transform::TransformComList& children = parent->GetChildrenInternal();
    // [Kept] -> [Kept, missing, Kept, Stranger, Kept]
    Transform::TransformRef missing;
    // A reference that holds only an ID, which CheckConsistency reports as a child that can't be
    // loaded.
    missing.SetInstanceID(777776);
    children.push_back(missing);
    children.push_back(Transform::TransformRef(kept));
    children.push_back(Transform::TransformRef(stranger));
    children.push_back(Transform::TransformRef(kept));

    // Non-finite values and a degenerate rotation, as a damaged file would hold them.
    parent->SetLocalPositionWithoutNotification(Vector3f(NAN, 1, INFINITY));
    parent->SetLocalRotationWithoutNotification(Quaternionf(0, 0, 0, 0));
    parent->SetLocalScaleWithoutNotification(Vector3f(-INFINITY, 2, 2));
    ConsoleCapture::Clear();
    // Unlisted is checked first, so it is appended to Parent's list. Parent's own check then drops
    // the unloadable entry, Stranger (which has a different parent) and the extra Kept links,
    // leaving [Kept, Unlisted].
    unlisted->CheckConsistency();
    parent->CheckConsistency();

    // Each non-finite component is replaced by 0: NaN and +inf in the position, -inf in the scale.
    // A zero quaternion becomes identity.
    EXPECT_EQ(Vector3f(0, 1, 0), parent->GetLocalPosition());
    EXPECT_EQ(Quaternionf::identity, parent->GetLocalRotation());
    EXPECT_EQ(Vector3f(0, 2, 2), parent->GetLocalScale());
    EXPECT_EQ((std::vector<Transform*>{kept, unlisted}), Children(*parent));
    EXPECT_EQ(1, ConsoleCapture::Count("CheckConsistency: Transform child can't be loaded"));
    EXPECT_EQ(1, ConsoleCapture::Count("CheckConsistency: Transform child has another parent"));
    EXPECT_EQ(1, ConsoleCapture::Count("CheckConsistency: Transform child is linked multiple times to parent; removed "
                                      "extraneous links from parent"));
    // Exactly three messages, one per kind of child-list damage; the value repairs log nothing.
    EXPECT_EQ(3, int(ConsoleCapture::Messages().size()));
    // A rotation that is only unnormalized is normalized.
    kept->SetLocalRotationWithoutNotification(Quaternionf(0, 0, 0, 2));
    kept->CheckConsistency();
    EXPECT_EQ(Quaternionf::identity, kept->GetLocalRotation());
}

TEST_F(TransformHierarchyTest, ParentLinksThatLoopAreBrokenAfterLoad)
{
    Transform* a = MakeTransform("A");
    Transform* b = MakeTransform("B", a);
    Transform* c = MakeTransform("C", b);
    // A damaged file: A's parent is C.
    a->SetParentInternal(c);
    c->GetChildrenInternal().push_back(Transform::TransformRef(a));
    ConsoleCapture::Clear();
    a->CheckConsistency();
    b->CheckConsistency();
    c->CheckConsistency();
    EXPECT_EQ(1, ConsoleCapture::Count("parent chain loops back"));
    // The loop is cut at A, which becomes a root and disappears from C's list. C is back at depth
    // 2 (A, B, C), and a world position can be computed again.
    EXPECT_EQ(nullptr, a->GetParent());
    EXPECT_EQ(0u, c->GetChildrenCount());
    EXPECT_EQ(2, c->GetDepth());
    c->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(Vector3f(1, 1, 1), c->GetPosition());

    // A loop above the transform being checked (D -> E -> F -> E) is cut too, so D's chain ends.
    Transform* d = MakeTransform("D");
    Transform* e = MakeTransform("E");
    Transform* f = MakeTransform("F", e);
    // The loop sits above D: its parent E and E's parent F point at each other. Checking D alone
    // must still end D's chain, bounding its depth by 2.
    d->SetParent(e);
    e->SetParentInternal(f);
    f->GetChildrenInternal().push_back(Transform::TransformRef(e));
    ConsoleCapture::Clear();
    d->CheckConsistency();
    EXPECT_EQ(1, ConsoleCapture::Count("parent chain loops back"));
    EXPECT_GE(2, d->GetDepth());
    EXPECT_TRUE(d->GetGameObject().IsActive());
}

TEST_F(TransformHierarchyTest, DamagedChildListCannotMakeTheRepairsLoop)
{
    // A transform read from a file that lists itself as its own child, and whose game object does not list it:
    // the component repair attaches and wakes it, which walks its children.
    GameObject* owner = MakeGameObject("Owner", false);
    // Index 0 is the Transform, so the owner no longer lists any transform while t still names the
    // owner as its game object.
    owner->RemoveComponentAtIndex(0);
    Transform* t =
        static_cast<Transform*>(Object::CreateObjectOfClass(ClassID(Transform), 0, kMemBaseObjectId, kCreateDefault));
    t->ResetToDefaults();
    t->SetGameObjectInternal(owner);
    // t lists itself, and t and Other list each other, so any walk down the child lists that
    // trusted them would never end.
    t->GetChildrenInternal().push_back(Transform::TransformRef(t));
    Transform* other = MakeTransform("Other");
    other->GetChildrenInternal().push_back(Transform::TransformRef(t));
    t->GetChildrenInternal().push_back(Transform::TransformRef(other));

    // The check clears t's child list and attaches t to its game object; waking t walks its
    // children during that repair.
    t->CheckConsistency();
    EXPECT_EQ(0u, t->GetChildrenCount());
    EXPECT_EQ(owner, t->GetGameObjectPtr());
    EXPECT_EQ(t, owner->QueryTransform());
    // Walks down from a list not yet repaired skip entries that do not point back.
    other->SendTransformChanged(kMovedBit);
    other->InvalidateHierarchy();
    owner->Activate();
    EXPECT_TRUE(owner->IsActive());
}

TEST_F(TransformHierarchyTest, PathLookup)
{
    Transform* root = MakeTransform("Root");
    Transform* child = MakeTransform("Child", root);
    Transform* sibling = MakeTransform("Sibling", root);
    Transform* hidden = MakeTransform("Hidden", child);
    Transform* deep = MakeTransform("Deep", hidden);
    hidden->GetGameObject().SetActive(0);
    // Two same-named children: only the second has the rest of the path.
    Transform* twinA = MakeTransform("Twin", root);
    Transform* twinB = MakeTransform("Twin", root);
    Transform* leaf = MakeTransform("Leaf", twinB);
    Transform* cube = MakeTransform("Cube");
    Transform* dotted = MakeTransform("..x", root);
    (void)twinA;

    struct Row
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    // Lookup is case-sensitive and needs whole names. "" returns the start, ".." from a root
    // fails, and a trailing slash is ignored. "..x" is a name, not a step up. A leading slash
    // matches the first name against root transforms, so "/Cube" reaches another root, while
    // "/Child" fails because Child is not a root.
    const Row rows[] = {
        {root, "", root},
        {root, "Child", child},
        {root, "Child/Hidden/Deep", deep},
        {child, "../Sibling", sibling},
        {child, "..", root},
        {root, "..", nullptr},
        {root, "../Anything", nullptr},
        {root, "Twin/Leaf", leaf},
        {root, "..x", dotted},
        {root, "child", nullptr},
        {root, "Chil", nullptr},
        {root, "Child/", child},
        {child, "/Root/Sibling", sibling},
        {child, "/Child", nullptr},
        {sibling, "/Cube", cube},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, row.from->FindByPath(row.path)) << row.path;

    // Without a leading slash, a name is matched at any depth, so "Child" is found below Root.
    // With a slash, it must start at a root.
    EXPECT_EQ(root, GameObject::Find("Root"));
    EXPECT_EQ(root, GameObject::Find("/Root"));
    EXPECT_EQ(child, GameObject::Find("/Root/Child"));
    EXPECT_EQ(nullptr, GameObject::Find("/Child"));
    EXPECT_EQ(child, GameObject::Find("Child"));
    EXPECT_EQ(nullptr, GameObject::Find("Cube2"));
    EXPECT_EQ(nullptr, GameObject::Find(""));
    EXPECT_EQ(nullptr, GameObject::Find("/"));
    // Inactive objects are found below a transform, never by the global search.
    EXPECT_EQ(nullptr, GameObject::Find("Root/Child/Hidden"));
    EXPECT_EQ(nullptr, GameObject::Find("Hidden"));
    root->GetGameObject().SetActive(0);
    EXPECT_EQ(nullptr, GameObject::Find("/Root/Child"));
    // With Root inactive, the global search fails, but FindByPath from Root still finds Child.
    EXPECT_EQ(child, root->FindByPath("Child"));
}

TEST_F(TransformHierarchyTest, PathLookupStopsBeyondTwoThousandNestedSteps)
{
    Transform* root = MakeTransform("Root");
    MakeTransform("Child", root);
    // Each "Child/.." pair nests two lookups.
    std::string shallow;
    // 900 pairs give 1800 nested steps, plus the final "Child" for 1801, which is within the
    // limit.
    for (int i = 0; i < 900; ++i)
        shallow += "Child/../";
    shallow += "Child";
    EXPECT_NE(nullptr, root->FindByPath(shallow.c_str()));
    std::string deep;
    // 1001 pairs give 2002 nested steps before the last name, which is past the limit, so the
    // lookup returns null.
    for (int i = 0; i < 1001; ++i)
        deep += "Child/../";
    deep += "Child";
    EXPECT_EQ(nullptr, root->FindByPath(deep.c_str()));
    // The counter is back to zero afterwards.
    EXPECT_NE(nullptr, root->FindByPath(shallow.c_str()));
}
