// Animation nodes: phase, real-time and triggered playback of transform
// envelopes.
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "scene/nodes/FcTriggeredAnimationNode.h"
#include "tests/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

const u32 kTime = CrcOfName("time");

// Linear keys that move translation x: the pose at time t has x = value.
void SetMotion(FcTransformEnvelope& motion, std::initializer_list<std::pair<float, float>> keys,
               u8 endBehaviour = FcTransformEnvelope::kClamp)
{
    motion.keyframes.FreeItems();
    motion.Values.FreeItems();
    for (const auto& key : keys) {
        FcTransformEnvelope::sKeyframeHeader header;
        header.time = key.first;
        motion.keyframes.Add(header);
        motion.Values.Add(key.second);
    }
    for (u32 k = 0; k < FcTransformEnvelope::kChannels; ++k) {
        motion.InitialChannel[k] = k >= 3 && k <= 5 ? 1.0f : 0.0f;
    }
    motion.channel_mask = 1;
    motion.channel_count = 1;
    motion.end_behaviour = endBehaviour;
}

// A scene root whose channels item passes the driver value "time" through
// as the channel "time", with an animation node of class T under it.
template <typename T>
struct AnimatedScene {
    AnimatedScene()
    {
        root = MakeNode(nullptr);
        node = T::Create();
        FiSceneNode::AddChild(root, node);
        channels = FcChannelsItem::Create();
        FiSceneNode::AddItem(root, channels);
        FcChannelDriver* driver = FcChannelDriver::Create();
        driver->hashed_name = kTime;
        channels->SetChannel(kTime, {0.0f, driver});
        channels->p_driver_table = &table;
        probe = AttachProbe(node, 1);
        if constexpr (requires { node->time_channel; }) {
            node->time_channel.crc = kTime;
        } else {
            node->trigger_channel.crc = kTime;
        }
    }
    ~AnimatedScene()
    {
        root->Destroy();
        tsProbeItem::Log().clear();
    }
    // Sets the driver value and updates; the node's local x after it.
    float Step(float time, float timeStep = 0.1f)
    {
        table.Set(kTime, time);
        root->Update({nullptr, timeStep});
        return node->transform.translation.x;
    }

    tDriverTable table{3};
    FcSceneNode* root;
    T* node;
    FcChannelsItem* channels;
    tsProbeItem* probe;
};

} // namespace

TEST(AnimationNodes, PhaseNodesPoseOnlyWhenThePhaseMoves)
{
    AnimatedScene<FcAnimationNode> scene;
    SetMotion(scene.node->motion, {{2.0f, 20.0f}, {5.0f, 50.0f}});
    scene.node->PostLoad();
    EXPECT_EQ(scene.node->duration, 3.0f) << "keys from 2 to 5";
    scene.node->transform.translation = {-1, 0, 0}; // as read from a file
    struct Row {
        const char* what;
        float phase;
        float x;
    } rows[] = {
        {"phase unchanged from the stored 0: the stored pose", 0.0f, -1.0f},
        {"phase 1 poses at duration 3, not at the last key", 1.0f, 30.0f},
        {"a move of 0.0000005 is not enough", 1.0000005f, 30.0f},
        {"a move of 0.00001 is", 1.0000105f, 30.000315f},
        {"phase 0 poses at time 0, held before the first key", 0.0f, 20.0f},
        {"phase 0.8 is time 2.4", 0.8f, 24.0f},
    };
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(scene.Step(row.phase), row.x) << row.what;
    }
    // The children see the new pose in the same update.
    EXPECT_FLOAT_EQ(scene.probe->GetTransform()->translation.x, 24.0f);
}

TEST(AnimationNodes, PhaseNodesWithoutChannelsOrKeys)
{
    FcAnimationNode* node = FcAnimationNode::Create();
    EXPECT_EQ(node->duration, 0.0f);
    EXPECT_EQ(node->time_channel.crc, FcChannel::kNoChannel);
    EXPECT_EQ(node->motion.keyframes.count, 1u) << "the default envelope";
    node->time_channel.value = 0.7f;
    node->transform.translation = {4, 0, 0};
    node->Update({});
    EXPECT_EQ(node->transform.translation.x, 4.0f) << "no channels item: the stored value never moves";

    // No key at all: duration 0.
    node->motion.keyframes.FreeItems();
    node->PostLoad();
    EXPECT_EQ(node->duration, 0.0f);

    // A name that no channels item knows reads 0: one pose at phase 0.
    FcChannelsItem* empty = FcChannelsItem::Create();
    SetMotion(node->motion, {{0.0f, 8.0f}, {1.0f, 9.0f}});
    node->PostLoad();
    node->Update({empty, 0.1f});
    EXPECT_EQ(node->time_channel.value, 0.0f);
    EXPECT_EQ(node->transform.translation.x, 8.0f);
    empty->Destroy();
    node->Destroy();
}

TEST(AnimationNodes, RealTimeNodesPoseAtEveryUpdate)
{
    AnimatedScene<FcRealTimeAnimationNode> scene;
    SetMotion(scene.node->motion, {{0.0f, 0.0f}, {2.0f, 20.0f}, {4.0f, 0.0f}}, FcTransformEnvelope::kRepeat);
    struct Row {
        float time;
        float x;
    } rows[] = {{1.0f, 10.0f}, {2.0f, 20.0f}, {5.0f, 10.0f}, {7.0f, 10.0f}, {-1.0f, 10.0f}};
    for (const Row& row : rows) {
        EXPECT_FLOAT_EQ(scene.Step(row.time), row.x) << row.time;
    }
    // The same value again still poses (over a transform moved by hand).
    scene.node->transform.translation.x = 99.0f;
    EXPECT_FLOAT_EQ(scene.Step(-1.0f), 10.0f);

    // Without a channels item: posed at the stored value.
    FcRealTimeAnimationNode* alone = CastObject<FcRealTimeAnimationNode>(scene.node->Clone());
    ASSERT_NE(alone, nullptr);
    alone->time_channel.value = 3.0f;
    alone->Update({});
    EXPECT_FLOAT_EQ(alone->transform.translation.x, 10.0f);
    alone->Destroy();
}

TEST(AnimationNodes, TriggeredPlayback)
{
    AnimatedScene<FcTriggeredAnimationNode> scene;
    SetMotion(scene.node->motion, {{0.0f, 0.0f}, {1.0f, 10.0f}});
    EXPECT_FALSE(scene.node->IsPlaying()) << "a new node waits for its trigger";
    scene.node->transform.translation.x = -5.0f;
    struct Row {
        float trigger;
        float x;          // local x after the update
        float play_time;  // after the update
    } rows[] = {
        {0.0f, -5.0f, -1.0f},  // a trigger of 0 leaves it idle
        {-1.0f, -5.0f, -1.0f}, // so does a negative one
        {1.0f, -5.0f, 0.0f},   // armed: nothing evaluated yet
        {0.0f, 0.0f, 0.4f},    // plays on whatever the trigger does
        {0.0f, 4.0f, 0.8f},
        {0.0f, 8.0f, 1.2f},
        {0.0f, 8.0f, -1.0f},   // play time 1.2 is past the last key: ended, pose kept
        {0.0f, 8.0f, -1.0f},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_FLOAT_EQ(scene.Step(rows[i].trigger, 0.4f), rows[i].x) << "update " << i;
        EXPECT_FLOAT_EQ(scene.node->play_time, rows[i].play_time) << "update " << i;
    }

    // A trigger held at 1 replays with two non-evaluating updates between.
    std::vector<float> played;
    scene.node->transform.translation.x = -5.0f;
    for (int i = 0; i < 12; ++i) {
        played.push_back(scene.Step(1.0f, 0.4f));
    }
    EXPECT_EQ(played, (std::vector<float>{-5, 0, 4, 8, 8, 8, 0, 4, 8, 8, 8, 0}));
}

TEST(AnimationNodes, TriggeredNodesWithoutKeysOrChannels)
{
    FcTriggeredAnimationNode* node = FcTriggeredAnimationNode::Create();
    node->motion.keyframes.FreeItems();
    node->trigger_channel.value = 1.0f; // stored positive: starts without a channels item
    node->Update({nullptr, 0.1f});
    EXPECT_TRUE(node->IsPlaying());
    node->transform.translation.x = 3.0f;
    node->Update({nullptr, 0.1f});
    EXPECT_FALSE(node->IsPlaying()) << "nothing to play: ended at once";
    EXPECT_EQ(node->transform.translation.x, 3.0f);

    FcTriggeredAnimationNode* copy = CastObject<FcTriggeredAnimationNode>(node->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->trigger_channel.value, 1.0f);
    EXPECT_EQ(copy->play_time, node->play_time);
    copy->Destroy();
    node->Destroy();
}

TEST(AnimationNodes, CopiesKeepTheirOwnMotion)
{
    FcAnimationNode* node = FcAnimationNode::Create();
    SetMotion(node->motion, {{2.0f, 1.0f}, {6.0f, 2.0f}});
    node->PostLoad();
    node->time_channel = {0.5f, 1234};
    MakeNode(node);
    FcAnimationNode* copy = CastObject<FcAnimationNode>(node->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->duration, 4.0f);
    EXPECT_EQ(copy->time_channel, (FcChannel{0.5f, 1234}));
    ASSERT_EQ(copy->motion.keyframes.count, 2u);
    EXPECT_NE(copy->motion.keyframes.items, node->motion.keyframes.items);
    EXPECT_NE(copy->p_first_child, nullptr);
    copy->Destroy();
    node->Destroy();
}
