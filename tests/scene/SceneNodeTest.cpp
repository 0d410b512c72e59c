// The scene node tree: world transforms, the update and submit walks, links,
// copies, destruction, velocities, bounding radii and the subtree walk.
#include "core/memory/FcHeap.h"
#include "core/random/FcRandomGenerator.h"
#include "scene/items/FcBookmarkItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "scene/nodes/FcVelocityNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A tolerance of 0 asks for equal values, which the velocity test uses for sums that are exact in
// float.
void ExpectVector(const FcVector& actual, const FcVector& expected, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Rotations are compared row by row, so a failure names the axis that is off. The same tolerance
// serves scaling, translation and rotation.
void ExpectTransform(const FcTransform& actual, const FcTransform& expected, const std::string& what,
                     float tolerance = 1e-5f)
{
    ExpectVector(actual.scaling, expected.scaling, what + " scaling", tolerance);
    ExpectVector(actual.translation, expected.translation, what + " translation", tolerance);
    for (int row = 0; row < 3; ++row) {
        const std::string rowName = what + " rotation row " + std::to_string(row);
        ExpectVector(actual.rotation.Row(row), expected.rotation.Row(row), rowName, tolerance);
    }
}

// A quarter turn about y for row vectors: x goes to -z, z to x.
const FcMatrix3x3 kQuarterTurnY{0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// The defaults are unit scaling and the identity rotation, so a case spells out only what departs
// from a plain translation.
FcTransform Place(const FcVector& translation, const FcVector& scaling = {1.0f, 1.0f, 1.0f},
                  const FcMatrix3x3& rotation = {})
{
    FcTransform t;
    t.translation = translation;
    t.scaling = scaling;
    t.rotation = rotation;
    return t;
}

// The children of a node in list order, by the x of their local translation.
std::vector<float> ChildLabels(const FiSceneNode* node)
{
    std::vector<float> labels;
    for (const FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        labels.push_back(child->transform.translation.x);
    }
    return labels;
}

// The cast is unchecked, so this may be used only on nodes whose items are all bookmarks; a probe
// in the list would be read as the wrong type.
std::vector<u32> ItemLabels(const FiSceneNode* node)
{
    std::vector<u32> labels;
    for (const FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        labels.push_back(static_cast<const FcBookmarkItem*>(item)->type);
    }
    return labels;
}

// A root with children 1, 2, 3 and bookmark items 10, 20, in list order.
FcSceneNode* MakeFamily()
{
    FcSceneNode* root = MakeNode(nullptr);
    // AddChild and AddItem both insert at the head, so creating 3, 2, 1 leaves the children in the
    // order 1, 2, 3. The items below are added as 20, 10 for the same reason.
    for (float label : {3.0f, 2.0f, 1.0f}) {
        MakeNode(root, {label, 0.0f, 0.0f});
    }
    for (u32 type : {20u, 10u}) {
        FcBookmarkItem* item = FcBookmarkItem::Create();
        item->type = type;
        FiSceneNode::AddItem(root, item);
    }
    return root;
}

} // namespace

// Each chain of three nodes is checked twice against the same expected values: once as cached by
// Update and once as composed afresh by ComputeWorldTransform.
TEST(SceneNodeTree, WorldTransformsOfNestedAndScaledTrees)
{
    // For the turned and doubled parent, the child's (1, 0, 0) is doubled to (2, 0, 0), turned to
    // (0, 0, -2) and moved to (0, 1, -2). The grandchild's (0, 0, 1) becomes (0, 0, 2), then (2,
    // 0, 0), and lands at (2, 1, -2). Its scaling (1, 3, 1) is doubled to (2, 6, 2). The order is
    // scale, turn, move; another order gives other numbers.
    struct Case {
        const char* what;
        FcTransform parent;
        FcTransform child;
        FcTransform grandchild;
        FcTransform expected; // the grandchild's world transform
    } cases[] = {
        {"identity chain", {}, {}, {}, {}},
        {"root moved, child one unit along z", Place({1, 2, 3}), Place({0, 0, 1}), {}, Place({1, 2, 4})},
        {"doubled parent", Place({5, 0, 0}, {2, 2, 2}), Place({1, 0, 0}), Place({0, 0, 0}, {1, 3, 1}),
         Place({7, 0, 0}, {2, 6, 2})},
        {"turned and doubled parent", Place({0, 1, 0}, {2, 2, 2}, kQuarterTurnY), Place({1, 0, 0}),
         Place({0, 0, 1}, {1, 3, 1}), Place({2, 1, -2}, {2, 6, 2}, kQuarterTurnY)},
        {"turned child under a moved root", Place({10, 0, 0}), Place({0, 0, 0}, {1, 1, 1}, kQuarterTurnY),
         Place({1, 0, 0}, {3, 1, 1}), Place({10, 0, -1}, {3, 1, 1}, kQuarterTurnY)},
    };
    for (const Case& c : cases) {
        FcSceneNode* root = MakeNode(nullptr);
        root->transform = c.parent;
        FcSceneNode* child = MakeNode(root);
        child->transform = c.child;
        FcSceneNode* grandchild = MakeNode(child);
        grandchild->transform = c.grandchild;
        root->Update({nullptr, 0.02f});
        ExpectTransform(root->world_transform, c.parent, std::string(c.what) + ": root");
        ExpectTransform(grandchild->world_transform, c.expected, std::string(c.what) + ": grandchild");
        FcTransform computed;
        // This reads the local transforms up the parent chain and not the cached ones, so it would
        // agree with the cases even without the update above.
        FiSceneNode::ComputeWorldTransform(grandchild, computed);
        ExpectTransform(computed, c.expected, std::string(c.what) + ": computed");
        root->Destroy();
    }
}

// Update on a node takes the parent's cached world transform as it stands and does not refresh the
// ancestors. A caller who moved an ancestor must update from there, or use ComputeWorldTransform.
TEST(SceneNodeTree, AChildUpdatedAloneUsesItsParentsLastWorldTransform)
{
    FcSceneNode* root = MakeNode(nullptr, {1, 0, 0});
    FcSceneNode* child = MakeNode(root, {0, 0, 1});
    // The root's local translation is already (1, 0, 0), but its cached world transform is still
    // the identity, so the child stays at (0, 0, 1).
    child->Update({});
    ExpectVector(child->world_transform.translation, {0, 0, 1}, "parent never updated: identity");
    root->Update({});
    root->GetTransform()->translation = {5, 0, 0};
    // The root's cache still holds (1, 0, 0) from its last update; the new (5, 0, 0) is only in
    // its local transform and does not reach the child yet.
    child->Update({});
    ExpectVector(child->world_transform.translation, {1, 0, 1}, "parent's last update");
    FcTransform computed;
    FiSceneNode::ComputeWorldTransform(child, computed);
    ExpectVector(computed.translation, {5, 0, 1}, "computed from the local transforms");
    root->Destroy();
}

// A node handles its own items first and then its children depth first, each child's whole subtree
// before the next child. Submit keeps the same order.
TEST(SceneNodeTree, UpdateAndSubmitOrderWithAnItemThatUnlinksItself)
{
    // A node with items I1 (which unlinks itself), I2 and children C1 (item
    // I3, child D with I5), C2 (item I4).
    FcSceneNode* node = MakeNode(nullptr);
    // Nodes and items are made in reverse because each one goes to the head of its list; c2 before
    // c1 leaves c1 first.
    FcSceneNode* c2 = MakeNode(node);
    FcSceneNode* c1 = MakeNode(node);
    FcSceneNode* d = MakeNode(c1);
    AttachProbe(c2, 4);
    AttachProbe(c1, 3);
    AttachProbe(d, 5);
    AttachProbe(node, 2);
    tsProbeItem* first = AttachProbe(node, 1);
    // The probe removes itself in the middle of the item walk, and RemoveItem clears its p_next.
    // The walk therefore has to fetch the next item before it calls Update; otherwise it would
    // stop here and item 2 would be missed.
    first->unlink_on_update = true;

    std::vector<std::string>& log = tsProbeItem::Log();
    log.clear();
    node->Update({nullptr, 0.0f});
    EXPECT_EQ(log, (std::vector<std::string>{"update 1", "update 2", "update 3", "update 5", "update 4"}));
    EXPECT_EQ(first->p_node, nullptr);
    EXPECT_EQ(first->p_next, nullptr);
    // A probe that was never updated holds -1 here, so 0 proves that the time step arrived.
    EXPECT_EQ(first->seen_time_step, 0.0f);

    log.clear();
    node->Update({nullptr, 0.04f});
    EXPECT_EQ(log, (std::vector<std::string>{"update 2", "update 3", "update 5", "update 4"}));
    // The second walk must not reach the unlinked probe, so its count stays at one.
    EXPECT_EQ(first->updates, 1u);

    log.clear();
    node->Submit(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"submit 2", "submit 3", "submit 5", "submit 4"}));
    // The probe unlinked itself and belongs to the test now; the node's Destroy would not free it.
    first->Destroy();
    node->Destroy();
    log.clear();
}

// A time step of zero, as in a paused frame, must not cut the update short. Nodes moved meanwhile
// still get new world transforms and items are still called.
TEST(SceneNodeTree, ATimeStepOfZeroStillRefreshesEverything)
{
    FcSceneNode* root = MakeNode(nullptr, {0, 0, 0});
    FcSceneNode* child = MakeNode(root, {1, 0, 0});
    tsProbeItem* probe = AttachProbe(child, 1);
    root->Update({nullptr, 0.0f});
    root->GetTransform()->translation = {0, 7, 0};
    root->Update({nullptr, 0.0f});
    // The child's own (1, 0, 0) plus the root's new (0, 7, 0).
    ExpectVector(child->world_transform.translation, {1, 7, 0}, "moved with time step 0");
    EXPECT_EQ(probe->updates, 2u);
    EXPECT_EQ(probe->seen_time_step, 0.0f);
    root->Destroy();
    tsProbeItem::Log().clear();
}

// Cloning walks the source's lists from the front and adds each copy at the head, so one clone
// reverses the order of children and items and a clone of the clone restores it. Code that depends
// on sibling or item order must allow for this.
TEST(SceneNodeTree, CloneOrderAndLiveInstanceCounts)
{
    // Live counts belong to the class and not to this test, so only differences from the starting
    // values mean anything.
    const u32 nodesBefore = LiveCount<FcSceneNode>();
    const u32 itemsBefore = LiveCount<FcBookmarkItem>();
    FcSceneNode* root = MakeFamily();
    EXPECT_EQ(ChildLabels(root), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(ItemLabels(root), (std::vector<u32>{10, 20}));

    FcSceneNode* copy = CastObject<FcSceneNode>(root->Clone());
    ASSERT_NE(copy, nullptr);
    FcSceneNode* again = CastObject<FcSceneNode>(copy->Clone());
    ASSERT_NE(again, nullptr);
    struct Row {
        const char* what;
        const FcSceneNode* node;
        std::vector<float> children;
        std::vector<u32> items;
    } rows[] = {
        {"source", root, {1, 2, 3}, {10, 20}},
        {"copy", copy, {3, 2, 1}, {20, 10}},
        {"copy of the copy", again, {1, 2, 3}, {10, 20}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ChildLabels(row.node), row.children) << row.what;
        EXPECT_EQ(ItemLabels(row.node), row.items) << row.what;
        EXPECT_EQ(row.node->p_parent, nullptr) << row.what;
        for (const FiSceneNode* child = row.node->p_first_child; child != nullptr; child = child->p_next_sibling) {
            // Besides the order, each copied child and item must point back at the copy that holds
            // it; a pointer still aimed at the source would break a later unlink.
            EXPECT_EQ(child->p_parent, row.node) << row.what;
        }
        for (const FiSceneItem* item = row.node->p_item; item != nullptr; item = item->p_next) {
            EXPECT_EQ(item->p_node, row.node) << row.what;
        }
    }
    // A family is four nodes and two bookmarks, so the source and two copies make 12 and 6.
    EXPECT_EQ(LiveCount<FcSceneNode>(), nodesBefore + 12);
    EXPECT_EQ(LiveCount<FcBookmarkItem>(), itemsBefore + 6);
    again->Destroy();
    copy->Destroy();
    // The copies share nothing with the source: with both gone, its four nodes and two items are
    // still alive.
    EXPECT_EQ(LiveCount<FcSceneNode>(), nodesBefore + 4);
    EXPECT_EQ(LiveCount<FcBookmarkItem>(), itemsBefore + 2);
    root->Destroy();
    EXPECT_EQ(LiveCount<FcSceneNode>(), nodesBefore);
    EXPECT_EQ(LiveCount<FcBookmarkItem>(), itemsBefore);
}

// Clone is all or nothing. When an allocation fails at any depth, it destroys the part already
// built and returns null, and the source stays as it was.
TEST(SceneNodeTree, ACopyThatFailsPartWayIsDestroyedAndGivesNull)
{
    FcSceneNode* root = MakeFamily();
    // A second level with an item of another class makes some of the failures fall inside a nested
    // copy, where the clean-up has more than one level to undo.
    FcSceneNode* grandchild = MakeNode(root->p_first_child, {9, 0, 0});
    AttachProbe(grandchild, 1);
    const u32 nodes = LiveCount<FcSceneNode>();
    const u32 items = LiveCount<FcBookmarkItem>();
    const u32 probes = LiveCount<tsProbeItem>();
    // Fail each allocation of the copy in turn until the copy needs none
    // that fails: every failed copy leaves nothing behind.
    u32 failures = 0;
    FiObject* copy = nullptr;
    // With nth at 1 the first allocation of the clone fails, with 2 the second, and so on until
    // nth is beyond the last one and the clone succeeds. The bound of 100 only keeps the loop
    // finite.
    for (u32 nth = 1; nth < 100 && copy == nullptr; ++nth) {
        FcHeap::Instance().FailAllocations(nth);
        copy = root->Clone();
        // Switched off right after the clone, so that no later allocation is made to fail.
        FcHeap::Instance().FailAllocations(0);
        if (copy == nullptr) {
            ++failures;
            EXPECT_EQ(LiveCount<FcSceneNode>(), nodes) << nth;
            EXPECT_EQ(LiveCount<FcBookmarkItem>(), items) << nth;
            EXPECT_EQ(LiveCount<tsProbeItem>(), probes) << nth;
        }
    }
    // The source holds five nodes, two bookmarks and one probe, eight objects in all. The bound is
    // a minimum because an object may need further memory for its contents.
    EXPECT_GE(failures, 8u); // one per object of the copy at least
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(LiveCount<FcSceneNode>(), nodes + 5);
    copy->Destroy();
    root->Destroy();
}

// AddChild and AddItem report a refusal by returning false and change nothing. A caller who
// ignores the result still owns the object.
TEST(SceneNodeTree, LinkingIsRefusedWhereItWouldBreakTheTree)
{
    FcSceneNode* root = MakeNode(nullptr);
    FcSceneNode* child = MakeNode(root);
    FcSceneNode* grandchild = MakeNode(child);
    FcSceneNode* loose = MakeNode(nullptr);
    // The order matters: the last row links loose under grandchild, while the rows before it need
    // loose to have no parent.
    struct Case {
        const char* what;
        FiSceneNode* parent;
        FiSceneNode* child;
        bool linked;
    } cases[] = {
        {"a child that has a parent", loose, grandchild, false},
        {"a node under itself", loose, loose, false},
        {"a node under its own descendant", grandchild, root, false},
        {"a node under its own child", child, root, false},
        {"a loose node", grandchild, loose, true},
    };
    for (const Case& c : cases) {
        // Saved because a refused child may have a parent or none: grandchild keeps child, while
        // root and loose keep null.
        FiSceneNode* parentBefore = c.child->p_parent;
        EXPECT_EQ(FiSceneNode::AddChild(c.parent, c.child), c.linked) << c.what;
        if (!c.linked) {
            EXPECT_EQ(c.child->p_parent, parentBefore) << c.what;
        }
    }
    // The chain is now root, child, grandchild, loose, so destroying root at the end takes loose
    // as well.
    EXPECT_EQ(grandchild->p_first_child, loose);
    EXPECT_EQ(root->p_first_child, child);
    EXPECT_EQ(child->p_first_child, grandchild);

    tsProbeItem* probe = AttachProbe(root, 1);
    // An item can be in one list at a time, since it has a single p_next. It has to be removed
    // from its node before it can join another.
    EXPECT_FALSE(FiSceneNode::AddItem(child, probe)) << "an attached item";
    EXPECT_EQ(root->p_item, probe);
    EXPECT_EQ(child->p_item, nullptr);
    root->Destroy();
}

// Removal hands the object back to the caller, with its links cleared and ready to be linked again
// or destroyed.
TEST(SceneNodeTree, RemovingChildrenAndItems)
{
    FcSceneNode* root = MakeNode(nullptr);
    FcSceneNode* c = MakeNode(root, {3, 0, 0});
    FcSceneNode* b = MakeNode(root, {2, 0, 0});
    FcSceneNode* a = MakeNode(root, {1, 0, 0});
    // The list is a, b, c, so this takes the middle entry and a has to be joined to c.
    FiSceneNode::RemoveChild(root, b);
    EXPECT_EQ(ChildLabels(root), (std::vector<float>{1, 3}));
    EXPECT_EQ(b->p_parent, nullptr);
    EXPECT_EQ(b->p_next_sibling, nullptr);

    // Not a child of root: no list changes, its links are cleared (the list
    // that held it is left as it was, pointing at it: put right by hand).
    FcSceneNode* other = MakeNode(nullptr);
    FcSceneNode* stranger = MakeNode(other);
    FiSceneNode::RemoveChild(root, stranger);
    EXPECT_EQ(ChildLabels(root), (std::vector<float>{1, 3}));
    EXPECT_EQ(stranger->p_parent, nullptr);
    EXPECT_EQ(other->p_first_child, stranger);
    // The stranger no longer knows its parent, so its Destroy cannot take it out of this list.
    // Without this line, other would keep a pointer to a destroyed node and follow it in its own
    // Destroy.
    other->p_first_child = nullptr;
    stranger->Destroy();

    tsProbeItem* y = AttachProbe(root, 2);
    tsProbeItem* x = AttachProbe(root, 1);
    // The list is x, y, so this removes the tail and x must become the end of the list.
    FiSceneNode::RemoveItem(root, y);
    EXPECT_EQ(root->p_item, x);
    EXPECT_EQ(x->p_next, nullptr);
    EXPECT_EQ(y->p_node, nullptr);
    // Removing an item that is in no list leaves the node's list alone.
    FiSceneNode::RemoveItem(root, y);
    EXPECT_EQ(root->p_item, x);

    // A removed subtree is an ordinary object: it can be updated and linked
    // elsewhere, and belongs to whoever removed it.
    b->Update({});
    // The link is accepted because RemoveChild cleared b's parent; AddChild refuses a node that
    // still has one.
    EXPECT_TRUE(FiSceneNode::AddChild(a, b));
    EXPECT_EQ(ChildLabels(a), (std::vector<float>{2}));
    y->Destroy();
    (void)c;
    // This takes a, c and also b, which now hangs under a; only y had to be destroyed separately.
    root->Destroy();
    other->Destroy();
}

// Destroy works from any place in the tree: the node first leaves its parent's list and takes its
// children and all their items with it, while its siblings stay linked.
TEST(SceneNodeTree, DestroyingANodeTakesItsSubtreeAndUnlinksIt)
{
    const u32 nodes = LiveCount<FcSceneNode>();
    const u32 probes = LiveCount<tsProbeItem>();
    FcSceneNode* root = MakeNode(nullptr);
    FcSceneNode* keep = MakeNode(root, {2, 0, 0});
    FcSceneNode* doomed = MakeNode(root, {1, 0, 0});
    FcSceneNode* last = MakeNode(root, {0, 0, 0});
    // The inner call makes a child of doomed and the outer one a grandchild, so doomed stands for
    // three nodes.
    MakeNode(MakeNode(doomed), {});
    AttachProbe(doomed, 1);
    AttachProbe(doomed->p_first_child, 2);
    EXPECT_EQ(LiveCount<FcSceneNode>(), nodes + 6);
    // Destroyed while linked: it leaves its parent's list by itself.
    doomed->Destroy();
    // Six nodes less doomed, its child and its grandchild leave root, keep and last.
    EXPECT_EQ(LiveCount<FcSceneNode>(), nodes + 3);
    EXPECT_EQ(LiveCount<tsProbeItem>(), probes);
    // The children were 0, 1, 2 in list order; with doomed gone, the entry before it must point to
    // the one after it.
    EXPECT_EQ(ChildLabels(root), (std::vector<float>{0, 2}));
    EXPECT_EQ(last->p_next_sibling, keep);
    // So does an attached item.
    tsProbeItem* probe = AttachProbe(keep, 3);
    AttachProbe(keep, 4);
    probe->Destroy();
    // Probe 4 was attached last and is the head, so destroying probe 3 removes the tail and probe
    // 4 must end the list.
    EXPECT_EQ(keep->p_item->p_next, nullptr);
    root->Destroy();
    EXPECT_EQ(LiveCount<FcSceneNode>(), nodes);
    EXPECT_EQ(LiveCount<tsProbeItem>(), probes);
}

// The world velocity is the sum of the velocities found on the way from the node up to the root.
// Only velocity nodes contribute, and no rotation is applied on the way.
TEST(SceneNodeTree, WorldVelocities)
{
    FcVelocityNode* outer = FcVelocityNode::Create();
    outer->SetVelocity({0, 2, 0});
    FcVelocityNode* inner = FcVelocityNode::Create();
    inner->SetVelocity({1, 0, 0});
    // If the quarter turn were applied, the inner (1, 0, 0) would point along -z; the expected sum
    // of (1, 0, 0) and (0, 2, 0) is (1, 2, 0).
    inner->transform.rotation = kQuarterTurnY; // velocities are not rotated
    FiSceneNode::AddChild(outer, inner);
    FcSceneNode* leaf = MakeNode(inner);
    leaf->SetVelocity({5, 5, 5}); // ignored by a plain node
    FcSceneNode* plain = MakeNode(nullptr);
    FcSceneNode* plainLeaf = MakeNode(plain);
    struct Case {
        const char* what;
        const FiSceneNode* node;
        FcVector expected;
    } cases[] = {
        {"under two velocity nodes", leaf, {1, 2, 0}},
        {"a velocity node", inner, {1, 2, 0}},
        {"the outer one", outer, {0, 2, 0}},
        {"no velocity node on the chain", plainLeaf, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starting from (9, 9, 9) shows that the result is written even when nothing on the chain
        // has a velocity, and that it is not added to what v held.
        FcVector v{9, 9, 9};
        FiSceneNode::GetWorldVelocity(c.node, v);
        ExpectVector(v, c.expected, c.what, 0.0f);
    }
    // A plain node drops what SetVelocity gives it and answers zero.
    ExpectVector(*leaf->GetVelocity(), {0, 0, 0}, "a plain node's velocity", 0.0f);
    FcVelocityNode* copy = CastObject<FcVelocityNode>(inner->Clone());
    // The copy holds only its own (1, 0, 0); the outer node's share is not folded into it.
    ExpectVector(copy->velocity, {1, 0, 0}, "copied velocity", 0.0f);
    copy->Destroy();
    outer->Destroy();
    plain->Destroy();
}

// The radius is the largest reach of any item, measured from the root's position. An item on the
// root reaches its radius times the largest scaling axis, 2 * 3 = 6; the child's item reaches its
// distance plus its radius, 10 + 1 = 11. The larger of the two counts, not their sum.
TEST(SceneNodeTree, BoundingRadii)
{
    struct Case {
        const char* what;
        FcVector rootScaling;
        float rootItem;  // 0: no item
        bool child;      // a child 10 units away with an item of radius 1
        float expected;
    } cases[] = {
        {"a root without items or children", {1, 1, 1}, 0.0f, false, 0.0f},
        {"an item of radius 2, scaling (1, 3, 2)", {1, 3, 2}, 2.0f, false, 6.0f},
        {"and a child 10 units away with an item of radius 1", {1, 3, 2}, 2.0f, true, 11.0f},
        {"a child alone", {1, 1, 1}, 0.0f, true, 11.0f},
    };
    for (const Case& c : cases) {
        // The root stands away from the origin, so a distance measured from the origin would give
        // a different number.
        FcSceneNode* root = MakeNode(nullptr, {4, 4, 4});
        root->transform.scaling = c.rootScaling;
        if (c.rootItem > 0.0f) {
            AttachProbe(root, 1, c.rootItem);
        }
        if (c.child) {
            FcSceneNode* child = MakeNode(root, {0, 0, 10});
            // The inverse scaling cancels the root's, so the child's item keeps its radius of 1 in
            // the world. The translation is divided likewise: with a root scaling of 2 along z,
            // the local 5 becomes the 10 units the case names.
            child->transform.scaling = {1.0f / c.rootScaling.x, 1.0f / c.rootScaling.y, 1.0f / c.rootScaling.z};
            child->transform.translation = {0, 0, 10.0f / c.rootScaling.z};
            AttachProbe(child, 2, 1.0f);
        }
        root->Update({});
        EXPECT_FLOAT_EQ(FiSceneNode::ComputeBoundingRadius(root), c.expected) << c.what;
        root->Destroy();
    }
}

// The iterator goes depth first, parents before their children, and sets current to null once the
// subtree is done. It must not climb above the node it was given.
TEST(SceneNodeTree, TheSubtreeWalk)
{
    FcSceneNode* top = MakeNode(nullptr);
    FcSceneNode* root = MakeNode(top, {0, 0, 0});
    FcSceneNode* sibling = MakeNode(top, {9, 0, 0});
    FcSceneNode* b = MakeNode(root, {2, 0, 0});
    FcSceneNode* a = MakeNode(root, {1, 0, 0});
    FcSceneNode* a1 = MakeNode(a, {11, 0, 0});
    std::vector<FiSceneNode*> visited;
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        visited.push_back(it.current);
    }
    // a comes before b because it was linked later, and a1 comes between them because a's subtree
    // is finished first.
    EXPECT_EQ(visited, (std::vector<FiSceneNode*>{root, a, a1, b}));
    visited.clear();
    // A root without children that has siblings: the root only.
    for (FcSceneNodeIterator it(a1); it.current != nullptr; it.Next()) {
        visited.push_back(it.current);
    }
    // a1 is the only child of a, and a is followed by b; a walk that climbed past its starting
    // node would go on to b.
    EXPECT_EQ(visited, (std::vector<FiSceneNode*>{a1}));
    (void)sibling;
    top->Destroy();
}

// For random trees, the world transform Update caches equals the one
// composed from the local transforms up to the root. Composition is exact
// for uniform scaling, so inner nodes scale uniformly; leaves may scale
// freely (their scaling reaches no one).
TEST(SceneNodeTree, CachedWorldTransformsEqualThoseComposedFromTheRoot)
{
    FcRandomGenerator random;
    auto uniform = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(random.NextU32()) / static_cast<float>(random.Max());
    };
    for (u32 seed = 1; seed <= 20; ++seed) {
        // Seeding afresh for each tree makes each one repeatable on its own from the seed named in
        // a failure.
        random.Reset(seed);
        std::vector<FcSceneNode*> nodes{MakeNode(nullptr)};
        // Between 2 and 61 nodes, so there is always at least one parent with a child.
        const u32 count = 2 + random.NextU32() % 60;
        for (u32 i = 1; i < count; ++i) {
            // The parent is drawn from the nodes made so far, so the links form one tree with
            // nodes[0] as its root, and updating nodes[0] reaches every node.
            FcSceneNode* parent = nodes[random.NextU32() % nodes.size()];
            nodes.push_back(MakeNode(parent));
        }
        // The transforms are set in a second pass because a node's scaling depends on whether it
        // has children, which is settled only once all links are made.
        for (FcSceneNode* node : nodes) {
            FcTransform& t = node->transform;
            t.translation = {uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)};
            t.rotation.SetFromAngles(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
            const float s = uniform(0.5f, 2.0f);
            t.scaling = node->p_first_child != nullptr ? FcVector{s, s, s}
                                                      : FcVector{s, uniform(0.5f, 2.0f), uniform(0.5f, 2.0f)};
        }
        nodes[0]->Update({nullptr, 0.02f});
        for (size_t i = 0; i < nodes.size(); ++i) {
            FcTransform computed;
            FiSceneNode::ComputeWorldTransform(nodes[i], computed);
            // Rounding errors grow with the size of the values, so the tolerance does too. A node
            // 50 units out with a scaling length of 3 is allowed 54 * 1e-4, or 0.0054.
            const float magnitude = 1.0f + computed.translation.Length() + computed.scaling.Length();
            ExpectTransform(nodes[i]->world_transform, computed,
                            "seed " + std::to_string(seed) + " node " + std::to_string(i), 1e-4f * magnitude);
        }
        nodes[0]->Destroy();
    }
}
