// A generated blade made ready to race for each kind of player: its damage
// markers taken aside (and bursting as its damage climbs), its sound set-up,
// its glow, its effects scene and a bumper camera in place of a fixed one.
#include "blades/BladeEventLinks.h"
#include "blades/BladeSetUp.h"
#include "blades/qcBladeProxy.h"
#include "cameras/items/qcBumperCam.h"
#include "cameras/items/qcFixedCam.h"
#include "cameras/items/qiCameraItem.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/text/CrcOfName.h"
#include "scene/channels/FcChannelDriver.h"
#include "scene/channels/FcChannelsItem.h"
#include "scene/items/sound/FcLoopSoundItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcSceneNodeIterator.h"
#include "server/race/qiPlayer.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The cues of the looping sounds under a node, in walk order.
std::vector<std::string> LoopCues(FiSceneNode* root)
{
    std::vector<std::string> cues;
    // The order is node by node, and within a node along its item list; items of other classes
    // give a null cast and are passed over.
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            if (const auto* loop = CastObject<FcLoopSoundItem>(item)) {
                cues.emplace_back(loop->sound_name.GetChars());
            }
        }
    }
    return cues;
}

u32 CountMarkers(FiSceneNode* root)
{
    u32 count = 0;
    for (FcSceneNodeIterator it(root); it.current != nullptr; it.Next()) {
        // Markers are nodes themselves, not items, so the cast is tried on the node.
        count += CastObject<qcDamageIncrementExplosion>(it.current) != nullptr ? 1 : 0;
    }
    return count;
}

// The burst hook is a plain function pointer and cannot carry a test's own list, so the list is
// reached through this. It must be set before the hook can fire, as NoteBurst does not check it.
std::vector<std::pair<u32, float>>* s_bursts = nullptr;
void NoteBurst(u32 player, float damage)
{
    s_bursts->emplace_back(player, damage);
}

} // namespace

TEST(BladeSetUp, EveryKindOfPlayerGetsItsSoundsGlowEffectsAndDamageMarkers)
{
    // Mounted before any set-up, because the proxies are read from this content, and kept until
    // the test ends.
    ScopedContentVolume content(GeneratedContentFolder());
    const struct {
        u32 blade;
        u32 control;
        // The expected cues in walk order. A ghost gets the same two as a human, while an AI blade
        // goes without "wind".
        std::vector<std::string> sounds;
    } cases[] = {
        {0, qiPlayer::kControlHuman, {"wind", "engine"}},
        {5, kGhostControlMethod, {"wind", "engine"}},
        {11, qiPlayer::kControlAI, {"engine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blade);
        FcString error;
        // Returns null on failure with the reason in error, which the assertion prints.
        qcBladeProxy* proxy = SetUpBladeProxyVisuals(c.blade, c.control, error);
        ASSERT_NE(proxy, nullptr) << error.GetChars();
        EXPECT_EQ(proxy->blade_type, static_cast<s32>(c.blade));
        FiSceneNode* avatar = proxy->p_avatar;
        ASSERT_NE(avatar, nullptr);

        // The effects scene first under the avatar, the sound set-up next.
        ASSERT_NE(proxy->effects_node, nullptr);
        EXPECT_EQ(avatar->p_first_child, proxy->effects_node);
        // The order of the avatar's children matters here: the sound set-up is found only as the
        // node right after the effects scene.
        FiSceneNode* sounds = proxy->effects_node->p_next_sibling;
        ASSERT_NE(sounds, nullptr);
        EXPECT_EQ(LoopCues(sounds), c.sounds);
        EXPECT_NE(proxy->left_impact.flakes, nullptr);
        EXPECT_NE(proxy->right_impact.flakes, nullptr);

        // The channels item reads the proxy's channels and glows with "glow".
        auto* hub = CastObject<FcChannelsItem>(avatar->p_item);
        ASSERT_NE(hub, nullptr);
        // The item points at the proxy's own channels instead of a copy, so a value set on the
        // proxy reaches the glow directly.
        EXPECT_EQ(hub->p_driver_table, &proxy->channels);
        // Channels are looked up by the hash of their name; "glow_channel" is the item's
        // expression and "glow" the proxy channel driving it.
        const sExpression* glow = hub->channels.Find(CrcOfName("glow_channel"));
        ASSERT_NE(glow, nullptr);
        const auto* driver = CastObject<FcChannelDriver>(glow->chain);
        ASSERT_NE(driver, nullptr);
        EXPECT_EQ(driver->hashed_name, CrcOfName("glow"));
        proxy->channels.Set(CrcOfName("glow"), 0.75f);
        // The value set a line earlier must come back unchanged, which proves the whole path from
        // proxy channel to glow.
        EXPECT_EQ(driver->Evaluate(&proxy->channels, 0.0f), 0.75f);

        // Every marker out of the scene, painted, with the node it hung from.
        EXPECT_EQ(CountMarkers(avatar), 0u);
        ASSERT_EQ(proxy->damage_point_count, 7u);
        for (u32 i = 0; i < proxy->damage_point_count; ++i) {
            const auto* marker = CastObject<qcDamageIncrementExplosion>(proxy->damage_points[i].marker);
            ASSERT_NE(marker, nullptr);
            // The marker is detached, but its entry remembers the node it hung from, because a
            // later burst is placed under that node.
            EXPECT_EQ(marker->p_parent, nullptr);
            EXPECT_NE(proxy->damage_points[i].parent, nullptr);
            EXPECT_GT(marker->colour.r + marker->colour.g + marker->colour.b, 0.5f) << "painted, not black";
        }
        proxy->Destroy();
    }
}

TEST(BladeSetUp, ASetUpBladeBurstsAtItsMarkersAsItsDamageClimbs)
{
    ScopedContentVolume content(GeneratedContentFolder());
    FcString error;
    qcBladeProxy* proxy = SetUpBladeProxyVisuals(3, qiPlayer::kControlAI, error);
    ASSERT_NE(proxy, nullptr) << error.GetChars();
    // An index unlike a default, so the bursts below show that the hook receives this proxy's
    // player.
    proxy->player_index = 6;
    std::vector<std::pair<u32, float>> bursts;
    // The list goes in before the hook is installed, so no burst can meet a null pointer.
    s_bursts = &bursts;
    ProxyEventLinks().damage_explosion = &NoteBurst;
    // Gathered before any damage is applied, to check that each burst hangs from one of these
    // nodes.
    std::set<const FiSceneNode*> parents;
    for (u32 i = 0; i < proxy->damage_point_count; ++i) {
        parents.insert(proxy->damage_points[i].parent);
    }
    // Each band above 0.5, 0.7 and 0.9 entered once: three bursts, each at
    // a marker's place under the node the marker hung from.
    for (float damage : {0.2f, 0.6f, 0.6f, 0.8f, 0.8f, 0.95f}) {
        proxy->display_state.damage = damage;
        // Compared after the update so that the explosion is examined only on frames that burst.
        // On the first frame, at 0.2, no band is reached and there may be nothing to look at.
        const u32 before = static_cast<u32>(bursts.size());
        proxy->UpdateDamageExplosions(0.05f);
        if (bursts.size() != before) {
            EXPECT_EQ(parents.count(proxy->damage_explosion->p_parent), 1u) << damage;
            EXPECT_GT(proxy->damage_explosion->colour.r + proxy->damage_explosion->colour.g +
                          proxy->damage_explosion->colour.b,
                      0.5f);
        }
    }
    // The hook is global and bursts is a local, so both pointers are cleared before the test
    // returns.
    ProxyEventLinks().damage_explosion = nullptr;
    s_bursts = nullptr;
    // The second 0.6 and the second 0.8 add nothing, as their bands had already been entered.
    const std::vector<std::pair<u32, float>> expected = {{6u, 0.6f}, {6u, 0.8f}, {6u, 0.95f}};
    EXPECT_EQ(bursts, expected);
    proxy->Destroy();
}

TEST(BladeSetUp, OnlyAFixedCameraNamedExactlyTheBumperBecomesTheBumperCamera)
{
    // The generated radazer with two fixed cameras on a node of their own:
    // "CAM_Bumper", and one whose name only begins so.
    FiObject* read = ReadGeneratedObjectFile(qcBladeCatalogue::GetProxyFileName(0));
    auto* original = CastObject<qcBladeProxy>(read);
    ASSERT_NE(original, nullptr);
    FcSceneNode* mount = FcSceneNode::Create();
    // The camera that must stay fixed is added first. The expected list below has the last one
    // added at the head.
    for (const char* name : {"CAM_BumperLow", "CAM_Bumper"}) {
        qcFixedCam* camera = qcFixedCam::Create();
        camera->SetName(FcString(name));
        FiSceneNode::AddItem(mount, camera);
    }
    FiSceneNode::AddChild(original->p_avatar, mount);
    FcMemoryOutputFile out;
    // The changed blade is written to memory and then placed under the file name the catalogue
    // gives for blade 0, so set-up loads it like any other.
    ASSERT_TRUE(WriteBinaryObject(&out, original, qcBladeProxy::GetStaticClass()));
    original->Destroy();
    ScratchFolder scratch("blade-set-up");
    scratch.Write(qcBladeCatalogue::GetProxyFileName(0), out.GetData(), out.GetSize());

    ScopedContentVolume content(GeneratedContentFolder());
    // Mounted after the generated content, so its copy of the file must be the one found. Locals
    // are destroyed in reverse order, so this volume is also gone before the scratch folder it
    // reads.
    ScopedContentVolume changed(scratch.Path());
    FcString error;
    qcBladeProxy* proxy = SetUpBladeProxyVisuals(0, qiPlayer::kControlHuman, error);
    ASSERT_NE(proxy, nullptr) << error.GetChars();
    FiSceneNode* node = nullptr;
    // The loaded blade is a new set of objects, so the mount node is found again through the
    // camera that keeps its name and place.
    for (FcSceneNodeIterator it(proxy->p_avatar); it.current != nullptr; it.Next()) {
        for (FiSceneItem* item = it.current->p_item; item != nullptr; item = item->p_next) {
            const auto* camera = CastObject<qiCameraItem>(item);
            if (camera != nullptr && camera->GetName() == FcString("CAM_BumperLow")) {
                node = it.current;
            }
        }
    }
    ASSERT_NE(node, nullptr);
    std::vector<std::string> items;
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        const auto* camera = CastObject<qiCameraItem>(item);
        ASSERT_NE(camera, nullptr);
        // The bumper class is asked first, so a camera that passed both casts would count as a
        // bumper.
        items.push_back(std::string(CastObject<qcBumperCam>(item) != nullptr  ? "bumper "
                                    : CastObject<qcFixedCam>(item) != nullptr ? "fixed "
                                                                              : "other ") +
                        camera->GetName().GetChars());
    }
    // The new camera keeps the name and the list place of the one it replaces, and the longer name
    // is left alone.
    const std::vector<std::string> expected = {"bumper CAM_Bumper", "fixed CAM_BumperLow"};
    EXPECT_EQ(items, expected);
    proxy->Destroy();
}
