// The cost of a frame's scene update over a scene of 10,000 nodes: each node
// composes its world transform and updates its items (a bookmark on every
// node), one node in ten has a channels item with two channels (a driver
// value and a sine of the game time), one in twenty animates itself by a
// channel, and every node resolves against the channels in scope.
#include "core/text/CrcOfName.h"
#include "core/time/FcFrameClock.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/channels/expressions/FcGameTimeExpression.h"
#include "scene/channels/expressions/FcSinExpression.h"
#include "scene/items/FcBookmarkItem.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcSceneNode.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr u32 kNodes = 10000;
constexpr u32 kBranching = 4;

FcChannelsItem* MakeChannels(u32 driverName, u32 waveName, u32 glowName)
{
    FcChannelsItem* channels = FcChannelsItem::Create();
    FcChannelDriver* driver = FcChannelDriver::Create();
    driver->hashed_name = driverName;
    channels->SetChannel(glowName, {0.0f, driver});
    FcSinExpression* wave = FcSinExpression::Create();
    wave->p_next = FcGameTimeExpression::Create();
    channels->SetChannel(waveName, {0.0f, wave});
    return channels;
}

// Nodes in breadth-first order, each under node (i - 1) / kBranching.
FiSceneNode* BuildScene(tDriverTable& table)
{
    const u32 glow = CrcOfName("glow");
    const u32 wave = CrcOfName("wave");
    const u32 glowChannel = CrcOfName("glow_channel");
    std::vector<FiSceneNode*> nodes;
    nodes.reserve(kNodes);
    for (u32 i = 0; i < kNodes; ++i) {
        FiSceneNode* node;
        if (i % 20 == 19) {
            FcAnimationNode* animated = FcAnimationNode::Create();
            animated->time_channel.crc = wave;
            animated->duration = 1.0f;
            node = animated;
        } else {
            node = FcSceneNode::Create();
        }
        node->transform.translation = {static_cast<float>(i % 7), 1.0f, static_cast<float>(i % 5)};
        node->transform.rotation.SetFromAngles(0.01f * static_cast<float>(i % 13), 0.0f, 0.0f);
        FiSceneNode::AddItem(node, FcBookmarkItem::Create());
        if (i % 10 == 0) {
            FcChannelsItem* channels = MakeChannels(glow, wave, glowChannel);
            if (i == 0) {
                channels->p_driver_table = &table;
            }
            FiSceneNode::AddItem(node, channels);
        }
        if (i != 0) {
            FiSceneNode::AddChild(nodes[(i - 1) / kBranching], node);
        }
        nodes.push_back(node);
    }
    return nodes[0];
}

void SceneUpdate(benchmark::State& state)
{
    tDriverTable table(7);
    table.Set(CrcOfName("glow"), 0.5f);
    FiSceneNode* root = BuildScene(table);
    FcFrameClock& clock = FcFrameClock::Global();
    for (auto _ : state) {
        clock.game_total += 16;
        root->Update({nullptr, 0.016f});
        benchmark::DoNotOptimize(root->p_first_child->world_transform);
    }
    state.counters["nodes"] = kNodes;
    root->Destroy();
}
BENCHMARK(SceneUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
