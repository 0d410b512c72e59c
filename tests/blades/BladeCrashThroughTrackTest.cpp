// A scripted crash driven through the client track's update, over the
// generated effect scenes: the blade's contacts, damage, warning and
// explosion, with every sound and radio line, and every effect emitter of
// the track's scene starting and stopping, in order, against the kept log
// (QV_UPDATE_GOLDEN=1 rewrites it).
#include "blades/BladeEventLinks.h"
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "core/text/CrcOfName.h"
#include "graphics/particles/FcEmitter.h"
#include "scene/items/FcControlledParticleEmitterItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/support/tsNamedSoundDevice.h"
#include "track/effects/qcDamageIncrementExplosion.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/effects/qcForceField.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Points at the sound device's log while the test runs, so that the callbacks, plain functions
// without a context, add their lines among the sounds in the order of the calls. They do not check
// it for null.
std::vector<std::string>* s_log = nullptr;

void LogChatter(u32 event, u32 player)
{
    s_log->push_back("chatter " + std::to_string(event) + " player " + std::to_string(player));
}
void LogElimination(u32 player)
{
    s_log->push_back("eliminated player " + std::to_string(player));
}
bool ViewerAtOrigin(FcVector& out)
{
    out = {};
    return true;
}

// The emitters that emit this frame under node, as "owner tag" names.
void CollectActive(FiSceneNode* node, const std::map<const FiEmitterController*, std::string>& owners,
                   const std::map<u32, std::string>& tags, std::set<std::string>& out)
{
    for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
        auto* e = CastObject<FcControlledParticleEmitterItem>(item);
        // An emitter without a controller has no owner to be logged under, so it is passed over
        // along with the inactive ones.
        if (e == nullptr || e->GetEmitter() == nullptr || !e->GetEmitter()->active || e->GetController() == nullptr) {
            continue;
        }
        const auto owner = owners.find(e->GetController());
        const auto tag = tags.find(e->GetControlCrc());
        // An unknown owner or tag shows as "?" rather than being lost. Two emitters with the same
        // name make one entry, which ends when the last of them stops.
        out.insert((owner != owners.end() ? owner->second : std::string("?")) + " " +
                   (tag != tags.end() ? tag->second : std::string("?")));
    }
    for (FiSceneNode* child = node->p_first_child; child != nullptr; child = child->p_next_sibling) {
        CollectActive(child, owners, tags, out);
    }
}

} // namespace

TEST(BladeCrashThroughTrack, ScriptedCrashLog)
{
    ScopedContentVolume content(GeneratedContentFolder());
    // The shared blade-type boxes are loaded once a process, drawing from the
    // shared generator as their blades are made: loaded before the seed, so
    // that every run of the crash draws the same numbers.
    qcClientTrack::LoadSharedResources();
    FcRandom::Global();
    FcRandomGenerator::Shared().Reset(50);
    // The session and the links are global to the process: they are cleared here against earlier
    // tests and again at the end for later ones.
    ProxySessionView() = sProxySessionView{};
    ProxyEventLinks() = sProxyEventLinks{};
    ProxyEventLinks().request_chatter = &LogChatter;
    ProxyEventLinks().player_eliminated = &LogElimination;
    ProxyEventLinks().eliminating_race = true;
    tsNamedSoundDevice sound;
    s_log = &sound.log;
    SetSoundDevice(&sound);
    qcExplosionCloud::SetViewerLookup(&ViewerAtOrigin);

    qcClientTrack* track = qcClientTrack::Create();
    track->p_scene = FcSceneNode::Create();
    qcExplosionCloud::CreatePool();
    qcDebrisProxy::CreatePool(track);
    qcBladeProxy* blade = qcBladeProxy::Create();
    blade->prediction = false;
    blade->player_index = 2;
    blade->p_avatar = FcSceneNode::Create();
    for (int i = 0; i < 2; ++i) {
        FiSceneNode::AddChild(blade->p_avatar, qcDamageIncrementExplosion::Create());
    }
    // The markers must hang under the avatar before this call, which takes them out of it and
    // creates damage_explosion.
    blade->TakeDamageMarkers(blade->p_avatar);
    ASSERT_TRUE(blade->LoadEffectsScene());
    track->AddProxy(blade);

    // Built after the markers are taken and the effects scene is loaded, since the keys are the
    // live objects' addresses.
    std::map<const FiEmitterController*, std::string> owners = {
        {blade, "blade"}, {blade->damage_explosion, "mini"}, {blade->force_field, "field"}};
    // Pool entries are numbered, so the log also fixes which entry is used.
    for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
        owners[qcExplosionCloud::GetPoolEntry(i)] = "cloud" + std::to_string(i);
    }
    for (u32 i = 0; i < qcDebrisProxy::kPoolSize; ++i) {
        owners[qcDebrisProxy::GetPoolEntry(i)] = "debris" + std::to_string(i);
    }
    using Blade = qcBladeProxy;
    using Mini = qcDamageIncrementExplosionEffect;
    // Tags may repeat between owners, as the owner is logged in front: "flame" serves the blade,
    // the mini explosion and the clouds.
    const std::map<u32, std::string> tags = {
        {Blade::kWaterSplashCrc, "water_splash"},     {Blade::kDustCrc, "dust"},
        {Blade::kLeftSparksCrc, "left_sparks"},       {Blade::kRightSparksCrc, "right_sparks"},
        {Blade::kLeftFlakesCrc, "left_flakes"},       {Blade::kRightFlakesCrc, "right_flakes"},
        {Blade::kExplosionFlameCrc, "flame"},         {Blade::kExplosionSmokeCrc, "smoke"},
        {Blade::kDamageSmokeCrc, "damage_smoke"},     {Blade::kLeftDamageBurstCrc, "left_burst"},
        {Blade::kRightDamageBurstCrc, "right_burst"}, {Mini::kFlameCrc, "flame"},
        {Mini::kSmokeCrc, "smoke"},                   {Mini::kPaintFlakesCrc, "paint_flakes"},
        {Mini::kBlackFlakesCrc, "black_flakes"},      {Mini::kSparksCrc, "sparks"},
        {Mini::kClodsCrc, "clods"},                   {qcExplosionCloud::kFlameCrc, "flame"},
        {qcExplosionCloud::kSmokeCrc, "smoke"},       {qcExplosionCloud::kThirdCrc, "glow"},
        {qcExplosionCloud::kFlakesCrc, "flakes"},     {qcDebrisProxy::kSmokeCrc, "smoke"},
        {qcDebrisProxy::kFireCrc, "fire"},            {qcDebrisProxy::kFlakesCrc, "flakes"},
        {CrcOfName("field_sparks"), "sparks"},
    };

    // Puts one contact in slot 0 for the coming update. The velocity runs along -x, against the
    // normal: 80 mph becomes -80 / 2.25 = -35.6. The sign of offsetX picks the side that is
    // touched.
    auto contact = [&](u8 type, float mph, float offsetX) {
        qsBladeCollisionState c;
        c.type = type;
        c.delta = {offsetX, 0, 0};
        c.normal = {1, 0, 0};
        c.velocity = {-mph / 2.25f, 0, 0};
        blade->display_state.collisions.count = 1;
        blade->display_state.collisions.collisions[0] = c;
    };
    std::set<std::string> was;
    const float dt = 0.05f;
    for (int frame = 1; frame <= 100; ++frame) {
        const float t = (frame - 1) * dt;
        // A contact lasts a single frame, as the count is cleared before the script may set it
        // again.
        blade->display_state.collisions.count = 0;
        switch (frame) {
        case 3: contact(0, 80.0f, 1.0f); break;     // right wall scrape
        case 7: contact(255, 150.0f, -1.0f); break; // another blade on the left
        case 11: contact(3, 220.0f, 1.0f); break;   // force field
        case 13: contact(1, 20.0f, 0.0f); break;    // water
        case 14: contact(2, 20.0f, 0.0f); break;    // dust
        default: break;
        }
        blade->display_state.gesture = frame == 15 ? 3 : 0;
        // Frame 1 is t = 0, so damage is 0.3 in frames 1 to 12, 0.75 in frames 13 to 20 and 1.0
        // from frame 21 on.
        blade->display_state.damage = t < 0.6f ? 0.3f : t < 1.0f ? 0.75f : 1.0f;
        // The flags hold 16 in frames 31 to 50 and 8 in frames 51 to 70, and 0 before and after.
        blade->display_state.flags.bits = (t >= 1.5f && t < 2.5f) ? 16u : (t >= 2.5f && t < 3.5f) ? 8u : 0u;
        const size_t before = sound.log.size();
        track->Update(dt);
        std::set<std::string> now;
        CollectActive(track->p_scene, owners, tags, now);
        // What Update logged is lifted out, joined by the emitters' stops and starts, and put back
        // with the frame in front. Frame 3 gives "t=3: ", so the number is the frame and not
        // seconds.
        std::vector<std::string> lines(sound.log.begin() + static_cast<long>(before), sound.log.end());
        sound.log.resize(before);
        // Both sets iterate in name order, so these lines do not depend on the order of the
        // scene's nodes.
        for (const std::string& name : was) {
            if (now.count(name) == 0) {
                lines.push_back("stop " + name);
            }
        }
        for (const std::string& name : now) {
            if (was.count(name) == 0) {
                lines.push_back("start " + name);
            }
        }
        for (const std::string& line : lines) {
            sound.log.push_back("t=" + std::to_string(frame) + ": " + line);
        }
        was = now;
    }

    std::string text;
    for (const std::string& line : sound.log) {
        text += line + "\n";
    }
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/blades/reference/scripted_crash_track.log";
    if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
        // The temporary stream is closed at the end of this statement, so the read below sees the
        // newly written file.
        std::ofstream(path, std::ios::binary) << text;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str());

    // The text is already compared, so lines logged from here on do not count. The blade leaves
    // the track before it is destroyed, and the debris pool, made for this track, goes before the
    // track does.
    track->RemoveProxy(blade);
    blade->Destroy();
    qcDebrisProxy::DestroyPool();
    qcExplosionCloud::DestroyPool();
    qcExplosionCloud::SetViewerLookup(nullptr);
    track->Destroy();
    // sound is local, so the global device must let go of it before the test returns.
    SetSoundDevice(nullptr);
    s_log = nullptr;
    ProxyEventLinks() = sProxyEventLinks{};
    ProxySessionView() = sProxySessionView{};
}
