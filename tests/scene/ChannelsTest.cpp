// Channels items and channel drivers: evaluation, scope, shadowing, driver
// tables, copies, the stored form, and channel references.
#include "core/archive/FcMemoryInputArchive.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/archive/FcRecordingInputArchive.h"
#include "core/archive/FcRecordingOutputArchive.h"
#include "core/memory/FcHeap.h"
#include "core/object/fields/FcChannelField.h"
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/channels/FcDiscardedChannelField.h"
#include "scene/channels/expressions/FcConstantExpression.h"
#include "scene/channels/expressions/FcSumExpression.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a one-step chain that reads the named value from whichever driver table Evaluate
// receives. The name belongs to the table and may differ from the channel's own name. A name the
// table lacks gives 0.
FiExpression* Driver(u32 name)
{
    FcChannelDriver* driver = FcChannelDriver::Create();
    driver->hashed_name = name;
    return driver;
}

// Besides supplying a known value, each object made here raises LiveConstants() by one. Tests
// therefore use constants to check when chains are created and destroyed.
FiExpression* Constant(float value)
{
    FcConstantExpression* e = FcConstantExpression::Create();
    e->constant_value = value;
    return e;
}

// With a node, the item joins that node's list and goes away when the tree is destroyed. Without
// one, the caller must call Destroy on it. AddItem puts the new item ahead of those already in the
// list, so tests add items in the reverse of the wanted update order.
FcChannelsItem* MakeChannels(FiSceneNode* node = nullptr)
{
    FcChannelsItem* item = FcChannelsItem::Create();
    if (node != nullptr) {
        FiSceneNode::AddItem(node, item);
    }
    return item;
}

// Reads the value stored in the item's own map, with no fallback to driver tables or parents as in
// GetChannelValue. The -999 marks an absent channel, so it can't be mistaken for one that
// evaluated to 0.
float Value(const FcChannelsItem* item, u32 name)
{
    const sExpression* channel = item->channels.Find(name);
    return channel != nullptr ? channel->value : -999.0f;
}

// The channels of an item in map order: name, value and whether a chain.
std::vector<std::pair<u32, float>> Entries(const FcChannelsItem* item)
{
    std::vector<std::pair<u32, float>> entries;
    // An iterator whose node is null marks the end, so an empty map gives an empty vector.
    for (auto it = item->channels.Begin(); it.node != nullptr; item->channels.Next(it)) {
        entries.emplace_back(it.node->key, it.node->value.value);
    }
    return entries;
}

// The count covers the whole class, not one item, so each test takes a baseline first and compares
// differences from it.
u32 LiveConstants()
{
    return FcConstantExpression::GetStaticClass()->GetLiveInstances();
}

} // namespace

// Even constant chains, which need nothing from a table, give 0 here. The nonzero starting values
// 0.5 and 2 show that the update overwrites the stored value rather than leaving it alone.
TEST(Channels, WithoutADriverTableEveryChannelReadsZero)
{
    FcSceneNode* root = MakeNode(nullptr);
    FcChannelsItem* item = MakeChannels(root);
    item->SetChannel(1, {0.5f, Constant(7.0f)});
    item->SetChannel(2, {2.0f, Constant(8.0f)});
    root->Update({});
    EXPECT_EQ(Value(item, 1), 0.0f);
    EXPECT_EQ(Value(item, 2), 0.0f);
    EXPECT_EQ(item->p_parent_channels, nullptr);
    root->Destroy();
}

TEST(Channels, DriverValuesReachTheChannelsInTheFrameAfterTheyAreSet)
{
    const u32 glow = CrcOfName("glow");
    const u32 missing = CrcOfName("missing");
    tDriverTable table(7);
    FcSceneNode* root = MakeNode(nullptr);
    FcChannelsItem* item = MakeChannels(root);
    item->p_driver_table = &table;
    item->SetChannel(CrcOfName("glow_channel"), {0.0f, Driver(glow)});
    // The starting 0.25 has to be replaced: a failed lookup in the table writes 0 and doesn't keep
    // the previous value.
    item->SetChannel(missing, {0.25f, Driver(missing)});
    root->Update({});
    EXPECT_EQ(item->GetChannelValue(CrcOfName("glow_channel")), 0.0f);
    EXPECT_EQ(item->GetChannelValue(missing), 0.0f) << "a name the table lacks";
    table.Set(glow, 3.0f);
    // The channel holds the result of its last evaluation, so a change in the table stays
    // invisible through it until the item is updated again.
    EXPECT_EQ(item->GetChannelValue(CrcOfName("glow_channel")), 0.0f) << "not before the next update";
    root->Update({});
    EXPECT_EQ(item->GetChannelValue(CrcOfName("glow_channel")), 3.0f);
    // No channel is called glow, so this lookup falls through to the driver table, while
    // glow_channel above returns its evaluated value.
    EXPECT_EQ(item->GetChannelValue(glow), 3.0f) << "a driver value read through the item";
    EXPECT_EQ(item->GetChannelValue(CrcOfName("nothing")), 0.0f);
    root->Destroy();
}

// A lookup tries the item's own channels and its own table before asking the parent, which does
// the same. Name 3 shows this: the inner item finds 300 in table B and doesn't reach the outer
// channel's 33. Lookups go upwards only, so the outer item gets 0 for name 2, which exists just in
// table B.
TEST(Channels, ShadowingOrderAndDriverValues)
{
    // outer (table A) on the root, inner (table B) on a child; names
    //   1: inner channel, also in A     2: only in table B
    //   3: outer channel, also in B     4: only in table A
    //   5: inner channel reading B      6: outer channel reading A
    tDriverTable a(7);
    tDriverTable b(7);
    a.Set(1, 100.0f);
    a.Set(4, 400.0f);
    a.Set(6, 60.0f);
    b.Set(2, 200.0f);
    b.Set(3, 300.0f);
    b.Set(5, 50.0f);
    FcSceneNode* root = MakeNode(nullptr);
    FcSceneNode* child = MakeNode(root);
    FcChannelsItem* outer = MakeChannels(root);
    tsProbeItem* probe = AttachProbe(child, 9); // after the inner item in the list
    FcChannelsItem* inner = MakeChannels(child);
    outer->p_driver_table = &a;
    inner->p_driver_table = &b;
    inner->SetChannel(1, {0.0f, Constant(11.0f)});
    inner->SetChannel(5, {0.0f, Driver(5)});
    outer->SetChannel(3, {0.0f, Constant(33.0f)});
    outer->SetChannel(6, {0.0f, Driver(6)});
    probe->channel.crc = 1;
    // The update links inner to outer and evaluates the chains, so it must come before the lookups
    // below.
    root->Update({});
    struct Case {
        const char* what;
        u32 name;
        float fromInner;
        float fromOuter;
    } cases[] = {
        {"an inner channel shadows the outer table", 1, 11.0f, 100.0f},
        {"the inner table", 2, 200.0f, 0.0f},
        {"the inner table shadows an outer channel", 3, 300.0f, 33.0f},
        {"the outer table, through the parent", 4, 400.0f, 400.0f},
        {"an inner chain reads the inner table", 5, 50.0f, 0.0f},
        {"an outer chain reads the outer table", 6, 60.0f, 60.0f},
        {"nothing holds it", 7, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inner->GetChannelValue(c.name), c.fromInner) << c.what;
        EXPECT_EQ(outer->GetChannelValue(c.name), c.fromOuter) << c.what;
    }
    EXPECT_EQ(inner->p_parent_channels, outer);
    EXPECT_EQ(inner->GetDriverTable(), &b);
    EXPECT_EQ(outer->GetDriverTable(), &a);
    // The probe resolves name 1 through the inner item, which precedes it in the node's list. With
    // the outer item as its scope it would read 100 from table A.
    EXPECT_EQ(probe->channel.value, 11.0f);

    // Without its own table the inner item evaluates with its parent's.
    inner->p_driver_table = nullptr;
    // Another update is needed because channel 5 still holds 50 from table B. Its chain now reads
    // table A, where 5 is missing, and the value drops to 0.
    root->Update({});
    EXPECT_EQ(inner->GetDriverTable(), &a);
    EXPECT_EQ(Value(inner, 5), 0.0f) << "5 is not in table A";
    EXPECT_EQ(inner->GetChannelValue(2), 0.0f);
    root->Destroy();
    tsProbeItem::Log().clear();
}

// Scope follows update order: a channels item becomes the scope for the items after it in its node
// and for the node's children, until another one replaces it.
TEST(Channels, ScopeWithinANodeAndItsSubtree)
{
    // Node items in order: P1, first channels, P2, second channels, P3;
    // a child with P4; a sibling node with P5.
    tDriverTable table(3);
    FcSceneNode* top = MakeNode(nullptr);
    FcSceneNode* sibling = MakeNode(top);
    FcSceneNode* node = MakeNode(top);
    FcSceneNode* child = MakeNode(node);
    tsProbeItem* p4 = AttachProbe(child, 4);
    tsProbeItem* p5 = AttachProbe(sibling, 5);
    // Items are attached last to first, because each new one goes to the front of the list. P3 is
    // added first and so ends up last.
    tsProbeItem* p3 = AttachProbe(node, 3);
    FcChannelsItem* second = MakeChannels(node);
    tsProbeItem* p2 = AttachProbe(node, 2);
    FcChannelsItem* first = MakeChannels(node);
    tsProbeItem* p1 = AttachProbe(node, 1);
    first->p_driver_table = &table;
    top->Update({});
    // P1 comes before both channels items in the list, so neither is in scope yet when it updates.
    EXPECT_EQ(p1->seen_channels, nullptr);
    EXPECT_EQ(p2->seen_channels, first);
    EXPECT_EQ(p3->seen_channels, second);
    EXPECT_EQ(p4->seen_channels, second);
    // The scope set up inside node ends with its subtree and doesn't carry over to the sibling.
    EXPECT_EQ(p5->seen_channels, nullptr);
    // A parent need not sit on an ancestor node. The second item takes the first one in the same
    // node as its parent and, having no table, uses that item's table.
    EXPECT_EQ(second->p_parent_channels, first);
    EXPECT_EQ(second->GetDriverTable(), &table);
    top->Destroy();
    tsProbeItem::Log().clear();
}

// The scope passed to Update can be an item that belongs to no node. It acts as parent to the
// channels items in the tree, so its table feeds both their chains and the lookups that fall
// through them.
TEST(Channels, AChannelsItemOutsideTheTreeServesAsTheScenesScope)
{
    tDriverTable table(3);
    table.Set(CrcOfName("preview_time"), 2.5f);
    FcChannelsItem* preview = MakeChannels();
    preview->p_driver_table = &table;
    FcSceneNode* root = MakeNode(nullptr);
    FcChannelsItem* own = MakeChannels(root);
    own->SetChannel(1, {0.0f, Driver(CrcOfName("preview_time"))});
    tsProbeItem* probe = AttachProbe(MakeNode(root), 1);
    // The item called own has no channel of this name, so the probe's lookup passes through it to
    // the preview item's table.
    probe->channel.crc = CrcOfName("preview_time");
    root->Update({preview, 0.02f});
    EXPECT_EQ(own->p_parent_channels, preview);
    EXPECT_EQ(Value(own, 1), 2.5f);
    EXPECT_EQ(probe->channel.value, 2.5f);
    root->Destroy();
    // The preview item isn't part of the tree, so destroying the root doesn't release it.
    preview->Destroy();
    tsProbeItem::Log().clear();
}

// Resolve overwrites the value whenever the context has a channels item, even if the name isn't
// found. The same reference therefore goes from 0.75 to 0 and then to 4 as its surroundings
// change.
TEST(Channels, ChannelReferencesResolveOnlyInsideAScope)
{
    FcChannel loaded{0.75f, FcChannel::kNoChannel};
    FsSceneUpdateContext outside{};
    loaded.Resolve(outside);
    EXPECT_EQ(loaded.value, 0.75f) << "no channels item: the loaded value stays";

    FcChannelsItem* item = MakeChannels();
    FsSceneUpdateContext inside{item, 0.0f};
    loaded.Resolve(inside);
    EXPECT_EQ(loaded.value, 0.0f) << "nothing holds 0xFFFFFFFF";
    tDriverTable table(3);
    table.Set(FcChannel::kNoChannel, 4.0f);
    item->p_driver_table = &table;
    // No update is needed in between, since a name that isn't a channel is read straight from the
    // table at lookup time.
    loaded.Resolve(inside);
    EXPECT_EQ(loaded.value, 4.0f) << "looked up like any other name";
    item->Destroy();
}

// The item owns its chains, and several of its channels may hold the same one. SetChannel destroys
// a replaced chain once no other channel of the item holds it, and the live constant count makes
// each step visible.
TEST(Channels, SettingChannelsAndWhatBecomesOfReplacedChains)
{
    const u32 constants = LiveConstants();
    tDriverTable table(3);
    FcChannelsItem* item = MakeChannels();
    item->p_driver_table = &table;
    FiExpression* shared = Constant(1.0f);
    ASSERT_TRUE(item->SetChannel(1, {0.0f, shared}));
    ASSERT_TRUE(item->SetChannel(2, {0.0f, shared}));
    ASSERT_TRUE(item->SetChannel(3, {5.0f, Constant(3.0f)}));
    EXPECT_EQ(item->channels.GetCount(), 3u);
    // Three channels but two constants, because channels 1 and 2 hold the same object.
    EXPECT_EQ(LiveConstants(), constants + 2);
    // Replacing a chain that another channel holds keeps it.
    ASSERT_TRUE(item->SetChannel(1, {0.0f, Constant(2.0f)}));
    // The shared constant survives through channel 2, so the new one adds to the count: shared,
    // 3.0 and 2.0.
    EXPECT_EQ(LiveConstants(), constants + 3);
    // Replacing the last holder destroys it; the entry count stays.
    ASSERT_TRUE(item->SetChannel(2, {0.0f, Constant(4.0f)}));
    // The shared constant goes and 4.0 arrives, which leaves the count at three.
    EXPECT_EQ(LiveConstants(), constants + 3);
    EXPECT_EQ(item->channels.GetCount(), 3u);
    // A channel without a chain keeps its value when evaluated.
    ASSERT_TRUE(item->SetChannel(3, {5.0f, nullptr}));
    EXPECT_EQ(LiveConstants(), constants + 2);
    FsSceneUpdateContext context{};
    // Update also puts the item into the context it is given. That is how items updated later find
    // their scope.
    item->Update(&context, 0.0f);
    EXPECT_EQ(context.p_channels, item);
    EXPECT_EQ(Value(item, 1), 2.0f);
    EXPECT_EQ(Value(item, 2), 4.0f);
    EXPECT_EQ(Value(item, 3), 5.0f);
    // Setting the same chain again changes nothing.
    ASSERT_TRUE(item->SetChannel(1, {7.0f, item->channels.Find(1)->chain}));
    // The old and new chains are the same object here, so destroying the replaced one would leave
    // the channel pointing at a dead chain.
    EXPECT_EQ(LiveConstants(), constants + 2);
    item->Destroy();
    EXPECT_EQ(LiveConstants(), constants);

    // A chain that two channels hold is destroyed once with the item.
    FcChannelsItem* sharing = MakeChannels();
    FiExpression* both = Constant(1.0f);
    sharing->SetChannel(4, {0.0f, both});
    sharing->SetChannel(5, {0.0f, both});
    sharing->Destroy();
    EXPECT_EQ(LiveConstants(), constants);
}

// A copy clones the chains but shares the driver table pointer, and it isn't attached to the
// original's node. It must therefore be destroyed separately.
TEST(Channels, CopiesOwnTheirChains)
{
    const u32 constants = LiveConstants();
    tDriverTable table(3);
    FcSceneNode* node = MakeNode(nullptr);
    FcChannelsItem* item = MakeChannels(node);
    item->p_driver_table = &table;
    // Names 0, 3 and 6 share bucket 0 of 3; 1 is alone in bucket 1.
    for (u32 name : {0u, 3u, 6u, 1u}) {
        item->SetChannel(name << 16, {static_cast<float>(name), Constant(static_cast<float>(name) + 0.5f)});
    }
    FsSceneUpdateContext context{};
    item->Update(&context, 0.0f);
    FcChannelsItem* copy = CastObject<FcChannelsItem>(item->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->p_node, nullptr);
    EXPECT_EQ(copy->p_driver_table, &table);
    // Four constants belong to the original and four to the copy.
    EXPECT_EQ(LiveConstants(), constants + 8);
    // Within a bucket the entries come out in the reverse order.
    using Entry = std::pair<u32, float>;
    // New entries go to the front of their bucket, so inserting 0, 3, 6 lists them as 6, 3, 0. The
    // copy inserts in that listed order and ends up with 0, 3, 6 again. The values are the
    // evaluated ones, such as 6.5 rather than the initial 6, because the item was updated before
    // cloning.
    EXPECT_EQ(Entries(item), (std::vector<Entry>{{6u << 16, 6.5f}, {3u << 16, 3.5f}, {0, 0.5f}, {1u << 16, 1.5f}}));
    EXPECT_EQ(Entries(copy), (std::vector<Entry>{{0, 0.5f}, {3u << 16, 3.5f}, {6u << 16, 6.5f}, {1u << 16, 1.5f}}));
    for (u32 name : {0u, 3u, 6u, 1u}) {
        EXPECT_NE(copy->channels.Find(name << 16)->chain, item->channels.Find(name << 16)->chain);
    }
    node->Destroy();
    copy->Update(&context, 0.0f);
    EXPECT_EQ(Value(copy, 3u << 16), 3.5f);
    copy->Destroy();
    EXPECT_EQ(LiveConstants(), constants);

    // A copy that runs out of memory part-way gives null and leaves nothing.
    FcChannelsItem* source = MakeChannels();
    for (u32 name : {1u, 2u, 3u}) {
        source->SetChannel(name, {0.0f, Constant(1.0f)});
    }
    const u32 items = LiveCount<FcChannelsItem>();
    // Each round makes the clone fail at a different allocation. The partly built copy must
    // release its item and every chain already cloned, leaving just the source's three constants.
    for (u32 nth = 1; nth <= 5; ++nth) {
        FcHeap::Instance().FailAllocations(nth);
        FiObject* failed = source->Clone();
        // Failures are switched off straight after the clone, so that the checks and the next
        // round can allocate normally.
        FcHeap::Instance().FailAllocations(0);
        EXPECT_EQ(failed, nullptr) << nth;
        EXPECT_EQ(LiveCount<FcChannelsItem>(), items) << nth;
        EXPECT_EQ(LiveConstants(), constants + 3) << nth;
    }
    source->Destroy();
}

// Both the binary and the XML form must restore names, stored values and whole chains, including
// the operands nested in the sum.
TEST(Channels, WrittenAndReadBack)
{
    FcChannelsItem* item = MakeChannels();
    FcSumExpression* sum = FcSumExpression::Create();
    sum->p_left = Constant(1.0f);
    sum->p_right = Driver(CrcOfName("speed"));
    item->SetChannel(0, {0.5f, sum});
    item->SetChannel(3u << 16, {2.0f, Constant(3.0f)}); // the same bucket as 0
    item->SetChannel(1u << 16, {-1.0f, Driver(7)});
    for (bool text : {false, true}) {
        const std::vector<u8> bytes = text ? WriteXmlBytes(item) : WriteBinaryBytes(item);
        FiClass* expected = FcChannelsItem::GetStaticClass();
        FcChannelsItem* back =
            CastObject<FcChannelsItem>(text ? ReadXmlBytes(bytes, expected) : ReadBinaryBytes(bytes, expected));
        ASSERT_NE(back, nullptr) << text;
        using Entry = std::pair<u32, float>;
        // Reading back reverses the order within a bucket, as copying does: the original lists 3
        // << 16 before 0. The values are the ones passed to SetChannel, since the item was never
        // updated before writing.
        EXPECT_EQ(Entries(back), (std::vector<Entry>{{0, 0.5f}, {3u << 16, 2.0f}, {1u << 16, -1.0f}})) << text;
        tDriverTable table(3);
        table.Set(CrcOfName("speed"), 10.0f);
        table.Set(7, 70.0f);
        // The sum adds its constant 1 to the speed of 10 from the table. Evaluating the chain
        // directly leaves the channel's stored value out of the check.
        EXPECT_EQ(back->channels.Find(0)->chain->Evaluate(&table, 0.0f), 11.0f) << text;
        EXPECT_EQ(back->channels.Find(1u << 16)->chain->Evaluate(&table, 0.0f), 70.0f) << text;
        back->Destroy();
    }
    item->Destroy();
}

TEST(Channels, ANameRepeatedInAFileReplacesTheEarlierChannel)
{
    const u32 constants = LiveConstants();
    // The entries are named 5, 5 and 6, and each stores its chain before its value. The object
    // reference with index 0 in the last one reads back as a null chain.
    const std::string text =
        "<p_root type=\"FiObject*\" index=\"1\" module=\"FSceneGraph\" class=\"FcChannelsItem\">"
        "<channels type=\"FcMap\"><_ type=\"FtNat32\">3</_>"
        "<_ type=\"FtNat32\">5</_><_ type=\"sExpression\">"
        "<_ type=\"FiObject*\" index=\"2\" module=\"FExpression\" class=\"FcConstantExpression\">"
        "<constant_value type=\"FtFloat32\">1</constant_value></_><_ type=\"FtFloat32\">0.5</_></_>"
        "<_ type=\"FtNat32\">5</_><_ type=\"sExpression\">"
        "<_ type=\"FiObject*\" index=\"3\" module=\"FExpression\" class=\"FcConstantExpression\">"
        "<constant_value type=\"FtFloat32\">2</constant_value></_><_ type=\"FtFloat32\">0.25</_></_>"
        "<_ type=\"FtNat32\">6</_><_ type=\"sExpression\">"
        "<_ type=\"FiObject*\" index=\"0\"/><_ type=\"FtFloat32\">4</_></_>"
        "</channels></p_root>";
    FcChannelsItem* item = CastObject<FcChannelsItem>(ReadXmlBytes(Bytes(text), FcChannelsItem::GetStaticClass()));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->channels.GetCount(), 2u);
    EXPECT_EQ(Value(item, 5), 0.25f);
    tDriverTable table(3);
    EXPECT_EQ(item->channels.Find(5)->chain->Evaluate(&table, 0.0f), 2.0f);
    EXPECT_EQ(item->channels.Find(6)->chain, nullptr);
    // The replaced chain stays the item's until it is destroyed.
    EXPECT_EQ(LiveConstants(), constants + 2);
    // Unlike SetChannel, which destroys an unheld chain at once, loading leaves both constants
    // alive until this call. The item must still release the replaced one, though no channel
    // refers to it any more.
    item->Destroy();
    EXPECT_EQ(LiveConstants(), constants);
}

// The discarding field keeps the stored layout of a channel without using its contents. Writing
// puts out default values whatever the member holds, and reading steps over the stored channel.
TEST(Channels, FieldTypesOfChannelReferences)
{
    FcChannel channel{0.75f, 305419896};
    FcChannelField field("glow", 0, sizeof(FcChannel));
    FcDiscardedChannelField ignored("cone", 0, sizeof(FcChannel));
    EXPECT_STREQ(field.TypeName(), "FcChannel");
    EXPECT_STREQ(ignored.TypeName(), "unknown");

    FcRecordingOutputArchive written;
    ignored.Write(&channel, written);
    // The member holds 0.75 and 305419896, but what is written is 0 and the kNoChannel name.
    EXPECT_STREQ(written.Calls(), "BeginBlock FcChannel; Float32 0; Nat32 4294967295; EndBlock");

    // Read consumes a stored channel and keeps the member as it was.
    FcMemoryOutputArchive stored;
    field.Write(&channel, stored);
    // This marker follows the channel in the stream. Reading it back as 99 at the end shows that
    // the discarded read consumed exactly one channel, no more and no less.
    stored.Nat32(99);
    FcChannel member{0.1f, 42};
    FcMemoryInputArchive source(stored.Data(), stored.Size());
    // The recorder passes its reads on to source, so source has moved past the channel when the
    // marker is read from it directly.
    FcRecordingInputArchive reading(&source);
    ignored.Read(&member, reading);
    EXPECT_STREQ(reading.Calls(),
                 "FieldName cone; BeginBlock FcChannel; FieldName value; Float32 0.75; FieldName crc; "
                 "Nat32 305419896; EndBlock");
    EXPECT_EQ(member.value, 0.1f);
    EXPECT_EQ(member.crc, 42u);
    u32 following = 0;
    source.Nat32(&following);
    EXPECT_EQ(following, 99u);
}
