/*
 * Builds four demo scenes that exercise nested transforms, channel expressions, animated nodes and
 * cameras, and writes each to its own file. Every builder makes its tree through the SceneBuilder
 * and returns the root, and a table of file names and builders drives both public functions.
 * Animated nodes take their time or trigger from a channel found by the CRC of its name, so that
 * name must match the text under which the channel is added. Numbered bookmarks mark particular
 * nodes in the trees.
 */
#include "tools/mkcontent/scenes/SceneContent.h"

#include "core/envelopes/FcTransformEnvelope.h"
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/channels/expressions/FcAbsoluteExpression.h"
#include "scene/channels/expressions/FcClampExpression.h"
#include "scene/channels/expressions/FcConstantExpression.h"
#include "scene/channels/expressions/FcGameTimeExpression.h"
#include "scene/channels/expressions/FcJitterExpression.h"
#include "scene/channels/expressions/FcMaxExpression.h"
#include "scene/channels/expressions/FcMinExpression.h"
#include "scene/channels/expressions/FcNoiseExpression.h"
#include "scene/channels/expressions/FcProductExpression.h"
#include "scene/channels/expressions/FcRampExpression.h"
#include "scene/channels/expressions/FcSinExpression.h"
#include "scene/channels/expressions/FcSmoothExpression.h"
#include "scene/channels/expressions/FcSumExpression.h"
#include "scene/items/FcBookmarkItem.h"
#include "scene/items/FcCameraItem.h"
#include "scene/nodes/FcAnimationNode.h"
#include "scene/nodes/FcRealTimeAnimationNode.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcTriggeredAnimationNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "tools/mkcontent/common/SceneBuilder.h"

#include <iterator>

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// Channel mask bits of the transform envelope.
constexpr u16 kTranslationY = 1u << 1;
// The bits can be combined: Y and Z together make the mask 6, and a motion then takes two values
// for each key.
constexpr u16 kTranslationZ = 1u << 2;
constexpr u16 kHeading = 1u << 6;

// The transforms multiply down the tree. The marker's one unit becomes two under the doubled
// frame, and the stretched node ends up 6 units from that frame's origin with a combined scale of
// (2, 6, 4).
FiSceneNode* BuildTransformTree(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {0.0f, 1.0f, 0.0f});
    // A turned and doubled frame with a marker one unit along its x axis.
    FcSceneNode* turned = b.Node(root, {5.0f, 0.0f, 0.0f}, kQuarterTurn, {2.0f, 2.0f, 2.0f});
    FcSceneNode* marker = b.Node(turned, {1.0f, 0.0f, 0.0f});
    b.Bookmark(marker, 1);
    FcSceneNode* stretched = b.Node(turned, {0.0f, 0.0f, 3.0f}, 0.0f, {1.0f, 3.0f, 2.0f});
    b.Bookmark(stretched, 2);
    // A moving frame carrying a moving part: velocities add up unrotated.
    FcVelocityNode* carrier = b.Node<FcVelocityNode>(root, {-5.0f, 0.0f, 0.0f});
    if (carrier != nullptr) {
        carrier->velocity = {10.0f, 0.0f, 0.0f};
    }
    FcVelocityNode* part = b.Node<FcVelocityNode>(carrier, {0.0f, 0.5f, 0.0f});
    if (part != nullptr) {
        part->velocity = {0.0f, 2.0f, 0.0f};
    }
    // Inherits both velocities, (10, 0, 0) and (0, 2, 0), which add up to (10, 2, 0). Its position
    // in the root's frame is (-5, 0.5, 1).
    FcSceneNode* tip = b.Node(part, {0.0f, 0.0f, 1.0f});
    // One node carries two bookmarks, and 4 is added before 3, so their order on the node is not
    // the order of their numbers.
    b.Bookmark(tip, 4);
    b.Bookmark(tip, 3);
    return root;
}

// Uses two sets of channels, one on the root and one on a node inside it, to show them nested.
FiSceneNode* BuildChannels(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {});
    FcSceneNode* inner = b.Node(root, {0.0f, 0.0f, 2.0f});
    FcAnimationNode* lamp = b.Node<FcAnimationNode>(root, {0.0f, 3.0f, 0.0f});
    if (lamp != nullptr) {
        // Names the "pulse" channel, which is added to the root's channels further down.
        lamp->time_channel = {0.0f, CrcOfName("pulse")};
        // The pulse serves as the time of this motion: at 0 the lamp is at height 3, at 1 it is at
        // height 4.
        b.Motion(lamp, lamp->motion, kTranslationY, FcTransformEnvelope::kClamp, {0.0f, 1.0f}, {3.0f, 4.0f});
    }
    b.Bookmark(root, 7);
    FcChannelsItem* outer = b.Item<FcChannelsItem>(root);
    // The glow passed through, held to 0..1.
    b.Channel(outer, "glow_channel", b.Ranged<FcClampExpression>(b.Driver("glow"), 0.0f, 1.0f));
    // 0.5 + 0.5 sin(game time): a slow pulse between 0 and 1.
    FiExpression* wave = b.Binary<FcProductExpression>(b.Constant(0.5f), b.Unary<FcSinExpression>(b.GameTime()));
    // A sine of -1 gives 0 and a sine of 1 gives 1. The last argument, 0.5, equals the channel's
    // value at game time 0, where the sine is 0.
    b.Channel(outer, "pulse", b.Binary<FcSumExpression>(b.Constant(0.5f), wave), 0.5f);
    // A flame that flickers: noise between 0.8 and 1, smoothed at 4 a second.
    FcNoiseExpression* noise = b.Make<FcNoiseExpression>();
    if (noise != nullptr) {
        noise->min = 0.8f;
        noise->max = 1.0f;
    }
    FcSmoothExpression* flicker = b.Unary<FcSmoothExpression>(noise);
    if (flicker != nullptr) {
        flicker->smooth_value = 4.0f;
    }
    b.Channel(outer, "flicker", flicker, 1.0f);

    b.Bookmark(inner, 8);
    FcChannelsItem* nested = b.Item<FcChannelsItem>(inner);
    // A speed of 25 gives 0.25 on this ramp.
    b.Channel(nested, "speed_ramp", b.Ranged<FcRampExpression>(b.Driver("speed"), 0.0f, 100.0f));
    // |sin(game time)|, at least 0.2.
    b.Channel(nested, "wobble",
              b.Binary<FcMaxExpression>(b.Unary<FcAbsoluteExpression>(b.Unary<FcSinExpression>(b.GameTime())),
                                        b.Constant(0.2f)));
    // The throttle, jittered by up to a tenth, never above 1.
    FcJitterExpression* jitter = b.Unary<FcJitterExpression>(b.Driver("throttle"));
    if (jitter != nullptr) {
        jitter->jitter_value = 0.1f;
    }
    // A throttle of 0.95 that is jittered up to 1.05 comes out as 1.
    b.Channel(nested, "sway", b.Binary<FcMinExpression>(jitter, b.Constant(1.0f)));
    return root;
}

// Shows three ways of driving a motion: by a phase channel, by the running game clock and by a
// trigger. The channels for all three are added to the root at the end.
FiSceneNode* BuildAnimation(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {});
    // A door that opens with the phase of a 4-second cycle.
    FcAnimationNode* door = b.Node<FcAnimationNode>(root, {2.0f, 0.0f, 0.0f});
    if (door != nullptr) {
        door->time_channel = {0.0f, CrcOfName("phase")};
        b.Motion(door, door->motion, kHeading, FcTransformEnvelope::kClamp, {0.0f, 1.0f, 2.0f},
                 {0.0f, kQuarterTurn, 0.0f});
    }
    // A fan turning with the game clock, a turn every 2 seconds.
    FcRealTimeAnimationNode* fan = b.Node<FcRealTimeAnimationNode>(root, {0.0f, 4.0f, 0.0f});
    if (fan != nullptr) {
        fan->time_channel = {0.0f, CrcOfName("clock")};
        // The last key is four quarter turns, a full circle, so it is the same pose as the first.
        // That is why the repeat shows no jump when it wraps.
        b.Motion(fan, fan->motion, kHeading, FcTransformEnvelope::kRepeat, {0.0f, 1.0f, 2.0f},
                 {0.0f, 2.0f * kQuarterTurn, 4.0f * kQuarterTurn});
    }
    // A ramp that rises and falls once each time the boost fires.
    FcTriggeredAnimationNode* jump = b.Node<FcTriggeredAnimationNode>(root, {-2.0f, 0.0f, 0.0f});
    if (jump != nullptr) {
        jump->trigger_channel = {0.0f, CrcOfName("boost")};
        // With two channels in the mask, the values go key by key, Y before Z: (0, 0), (1.5, 0.5)
        // and (0, 1). The node rises to 1.5 at time 0.5 and is down again at time 1, while moving
        // one unit along z.
        b.Motion(jump, jump->motion, kTranslationY | kTranslationZ, FcTransformEnvelope::kClamp, {0.0f, 0.5f, 1.0f},
                 {0.0f, 0.0f, 1.5f, 0.5f, 0.0f, 1.0f});
    }
    b.Bookmark(fan, 5);
    FcChannelsItem* channels = b.Item<FcChannelsItem>(root);
    b.Channel(channels, "phase", b.Ranged<FcRampExpression>(b.GameTime(), 0.0f, 4.0f));
    b.Channel(channels, "clock", b.GameTime());
    // Passes the driver value straight through, since the trigger above looks for a channel and
    // not for a driver.
    b.Channel(channels, "boost", b.Driver("boost"));
    return root;
}

// Puts two cameras on the same node, of which only the first stays enabled.
FiSceneNode* BuildCamera(SceneBuilder& b)
{
    FcSceneNode* root = b.Node(nullptr, {});
    FcSceneNode* target = b.Node(root, {0.0f, 1.0f, 10.0f});
    b.Bookmark(target, 9);
    // Ten units short of the target and a unit above it, looking along +z.
    FcSceneNode* eye = b.Node(root, {0.0f, 2.0f, 0.0f});
    FcCameraItem* main = b.Item<FcCameraItem>(eye);
    if (main != nullptr) {
        // Empties the envelope first, so that the two keys below are the only ones and no key that
        // was already there remains among them.
        main->field_of_view.keyframes.FreeItems();
        main->field_of_view.AddKeyframe(0.0f, 0.8f, FcEnvelope::kCurved);
        main->field_of_view.AddKeyframe(5.0f, 1.2f, FcEnvelope::kCurved);
        main->field_of_view.changed = false;
    }
    FcCameraItem* spare = b.Item<FcCameraItem>(eye);
    if (spare != nullptr) {
        spare->enabled = false;
    }
    return root;
}

// The order of the rows sets the order of both writing and listing, and a scene left out here is
// neither written nor listed.
const sSceneRecipe kScenes[] = {
    {"scenes/transform_tree.fab", BuildTransformTree},
    {"scenes/channels.fab", BuildChannels},
    {"scenes/animation.fab", BuildAnimation},
    {"scenes/camera.fab", BuildCamera},
};

} // namespace

std::vector<std::string> SceneFileNames()
{
    return RecipeNames(std::begin(kScenes), std::end(kScenes));
}

bool WriteScenes(const std::string& dir, tContentWriter write)
{
    return WriteRecipes(dir, write, std::begin(kScenes), std::end(kScenes));
}
