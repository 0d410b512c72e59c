/*
 * Drives a blade proxy through contacts, the explosion warning, the explosion and its end, and
 * checks what comes out: sounds, chatter, eliminations, particle effects, clouds and debris. A
 * test writes the state a server would give, collisions, flag bits, gesture and damage, into
 * display_state and then runs either a whole Update or just the contact step. Chatter and
 * elimination hooks write into the log of the naming sound device, so one list holds the calls in
 * the order they came. The last test plays all of this as one script and compares the resulting
 * text with a stored log.
 */
#include "blades/BladeEventLinks.h"
#include "blades/BladeProxyLinks.h"
#include "blades/qcBladeProxy.h"
#include "scene/nodes/FcSceneNode.h"
#include "tests/support/tsNamedSoundDevice.h"
#include "track/effects/qcDamageIncrementExplosionEffect.h"
#include "track/effects/qcDebrisProxy.h"
#include "track/effects/qcExplosionCloud.h"
#include "track/effects/qcForceField.h"
#include "track/qcClientTrack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Points at the sound device's own log while a test runs, so that chatter, eliminations and sounds
// share one order. It is null between tests, when neither recorder may be called.
std::vector<std::string>* s_events = nullptr;

void RecordChatter(u32 event, u32 player)
{
    s_events->push_back("chatter " + std::to_string(event) + " player " + std::to_string(player));
}
void RecordElimination(u32 player)
{
    s_events->push_back("eliminated player " + std::to_string(player));
}

// A blade proxy on a client track with a scene, over a naming sound device,
// with the cloud and debris pools made; chatter and eliminations recorded.
class BladeEvents : public ::testing::Test {
protected:
    // The links and the session view are shared by the whole process, so they go back to their
    // defaults first. The recorders and the device must be in place before a blade can make a
    // sound or ask for chatter.
    void SetUp() override
    {
        ProxySessionView() = sProxySessionView{};
        ProxyEventLinks() = sProxyEventLinks{};
        ProxyEventLinks().request_chatter = &RecordChatter;
        ProxyEventLinks().player_eliminated = &RecordElimination;
        s_events = &sound.log;
        SetSoundDevice(&sound);
        track = qcClientTrack::Create();
        track->p_scene = FcSceneNode::Create();
        qcExplosionCloud::CreatePool();
        qcDebrisProxy::CreatePool(track);
        // Every pool entry gets a bare node as its avatar, so that a launched piece has something
        // to hang under the track's scene.
        for (u32 i = 0; i < qcDebrisProxy::kPoolSize; ++i) {
            qcDebrisProxy::GetPoolEntry(i)->p_avatar = FcSceneNode::Create();
        }
        blade = qcBladeProxy::Create();
        blade->prediction = false;
        blade->p_track = track;
        blade->player_index = 2;
    }
    // Takes things down in reverse: the blade goes while the pools, track and sound device still
    // exist, and the device is unset before the fixture that owns it is destroyed.
    void TearDown() override
    {
        blade->Destroy();
        qcDebrisProxy::DestroyPool();
        qcExplosionCloud::DestroyPool();
        track->Destroy();
        SetSoundDevice(nullptr);
        s_events = nullptr;
        ProxyEventLinks() = sProxyEventLinks{};
        ProxySessionView() = sProxySessionView{};
    }

    // One contact with a normal of x and a closing speed in mph.
    void Contact(u8 type, float mph, float offsetX = 0.0f)
    {
        qsBladeCollisionState c;
        c.type = type;
        c.delta = {offsetX, 0, 0};
        c.normal = {1, 0, 0};
        // The velocity runs against the normal, which makes it a closing one: 225 mph becomes -100
        // along x.
        c.velocity = {-mph / 2.25f, 0, 0};
        // The count is set, not raised, so a second call replaces the first contact.
        blade->display_state.collisions.count = 1;
        blade->display_state.collisions.collisions[0] = c;
    }
    void Frame(float dt)
    {
        // The second value is the inverse of the step, 2 for a dt of 0.5, so dt must not be 0.
        const float frame[2] = {dt, 1.0f / dt};
        blade->Update(frame);
        // A contact lasts for one frame; left in place it would be handled again by the next
        // Update.
        blade->display_state.collisions.count = 0;
    }

    tsNamedSoundDevice sound;
    qcClientTrack* track = nullptr;
    qcBladeProxy* blade = nullptr;
};

} // namespace

TEST_F(BladeEvents, ContactsGiveSparksSoundsAndChatter)
{
    // The closing speed picks the sound's tier: 10 and 30 mph give slow_, 120 gives no prefix and
    // 250 gives fast_. The chatter line comes before the sound. Water and dust give both but no
    // sparks.
    struct Case {
        u8 type;
        float mph;
        u32 sparksCrc;  // 0: no sparks
        s32 kind;
        u32 forceFields;
        const char* log;
    } cases[] = {
        {3, 120.0f, qcBladeProxy::kRightSparksCrc, 3, 1, "chatter 1 player 2|play3d audio/effects/impact_force_field"},
        {255, 30.0f, qcBladeProxy::kRightSparksCrc, 4, 0, "chatter 3 player 2|play3d audio/effects/impact_slow_blade"},
        {5, 250.0f, qcBladeProxy::kRightSparksCrc, 4, 0, "chatter 2 player 2|play3d audio/effects/impact_fast_metal"},
        {1, 10.0f, 0, 0, 0, "chatter 0 player 2|play3d audio/effects/impact_slow_water"},
        {2, 10.0f, 0, 0, 0, "chatter 0 player 2|play3d audio/effects/impact_slow_dust"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Sparks outlast their contact, so without this reset the water case would still see those
        // of the metal case before it.
        blade->right_impact = sImpactSide{};
        sound.log.clear();
        Contact(c.type, c.mph);
        blade->UpdateContacts(0.02f);
        std::string log;
        for (const std::string& line : sound.log) {
            log += (log.empty() ? "" : "|") + line;
        }
        EXPECT_EQ(log, c.log);
        // The count belongs to the latest update and is no running total: 1 after the first case,
        // 0 after the second.
        EXPECT_EQ(blade->force_field_contacts, c.forceFields);
        if (c.sparksCrc != 0) {
            EXPECT_TRUE(blade->IsActive(c.sparksCrc, nullptr));
            EXPECT_EQ(blade->right_impact.kind, c.kind);
        } else {
            EXPECT_FALSE(blade->IsActive(qcBladeProxy::kRightSparksCrc, nullptr));
            EXPECT_FALSE(blade->IsActive(qcBladeProxy::kLeftSparksCrc, nullptr));
        }
        blade->display_state.collisions.count = 0;
    }
    // The last case was dust, so the splash of the water case before it must be over.
    EXPECT_TRUE(blade->water_splash == false);
}

TEST_F(BladeEvents, AnOverlongContactBlockGivesOneSoundAndOneChatterLine)
{
    Contact(0, 100.0f);
    blade->display_state.collisions.count = 2;  // more than the block holds
    blade->UpdateContacts(0.02f);
    EXPECT_EQ(sound.log.size(), 2u);  // one chatter line, one sound
}

TEST_F(BladeEvents, SparksAndFlakesOutlastTheLastContact)
{
    const float dt = 0.01f;
    Contact(0, 100.0f, 0.0f);  // offset x 0: the right side
    blade->UpdateContacts(dt);
    blade->display_state.collisions.count = 0;
    float sparks = 0.0f, flakes = 0.0f;
    for (int i = 1; i <= 100; ++i) {
        if (blade->IsActive(qcBladeProxy::kRightSparksCrc, nullptr)) {
            // The check comes before the update, so at pass i only i - 1 steps have followed the
            // contact. The last time seen active is kept, and the tolerance of 1.5 steps allows
            // for the timer ending between two checks.
            sparks = (i - 1) * dt;
        }
        if (blade->IsActive(qcBladeProxy::kRightFlakesCrc, nullptr)) {
            flakes = (i - 1) * dt;
        }
        EXPECT_FALSE(blade->IsActive(qcBladeProxy::kLeftSparksCrc, nullptr));
        blade->UpdateContacts(dt);
    }
    EXPECT_NEAR(sparks, 0.15f, 1.5f * dt);
    EXPECT_NEAR(flakes, 0.4f, 1.5f * dt);
}

TEST_F(BladeEvents, FadePulseRisesAndFalls)
{
    blade->fade_pulse = 2.0f;  // set once, then left to run down
    // The timer loses dt each frame and the pulse is a triangle over it, with its peak at 1:
    // timers of 1.5, 1.0, 0.5 and 0 give 0.5, 1.0, 0.5 and 0. The fifth frame shows that it stays
    // at 0.
    const float want[] = {0.5f, 1.0f, 0.5f, 0.0f, 0.0f};
    for (u32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        Frame(0.5f);
        EXPECT_NEAR(blade->GetFadePulse(), want[i], 1e-6f);
    }
}

TEST_F(BladeEvents, PreExplosionThenExplosionLaunchesCloudAndDebris)
{
    // Without this the end of the explosion would eliminate nobody.
    ProxyEventLinks().eliminating_race = true;
    // Bit 16 is the warning, bit 8 the explosion, and neither means it is over.
    blade->display_state.flags.bits = 16;
    Frame(0.1f);
    EXPECT_TRUE(blade->pre_exploding);
    EXPECT_FALSE(blade->exploded);
    EXPECT_EQ(track->p_scene->p_first_child, nullptr);

    blade->display_state.flags.bits = 8;
    Frame(0.1f);
    EXPECT_TRUE(blade->exploded);
    // One cloud and four pieces under the track's scene.
    u32 running = 0;
    for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
        running += qcExplosionCloud::GetPoolEntry(i)->IsRunning() ? 1 : 0;
    }
    EXPECT_EQ(running, 1u);
    // The blade was never moved, so each piece's position is the bare offset of its kind.
    const FcVector offsets[4] = {{0, 0, 1.5f}, {-2, 0, 0.5f}, {2, 0, 0.5f}, {0, 0, -1.5f}};
    for (u32 kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const qcDebrisProxy* piece = qcDebrisProxy::GetPoolEntry(kind);
        ASSERT_TRUE(piece->IsLinked());
        EXPECT_EQ(piece->position, offsets[kind]);
    }
    EXPECT_TRUE(blade->IsActive(qcBladeProxy::kExplosionSmokeCrc, nullptr));
    EXPECT_FALSE(blade->IsActive(qcBladeProxy::kExplosionFlameCrc, nullptr));
    EXPECT_FLOAT_EQ(blade->fade_pulse, 1.9f);  // set to 2, then this frame ran

    // Cleared so that the comparison below also proves that the end of the explosion plays no
    // sound.
    sound.log.clear();
    blade->display_state.flags.bits = 0;
    Frame(0.1f);
    EXPECT_FALSE(blade->exploded);
    EXPECT_TRUE(blade->eliminated);
    EXPECT_EQ(sound.log, (std::vector<std::string>{"eliminated player 2"}));
    EXPECT_EQ(blade->explosion_flags & 7u, 0u);
}

TEST_F(BladeEvents, ExplodeSkipsWhatIsMissing)
{
    // TearDown destroys both pools again, so DestroyPool has to accept a pool that is already
    // gone.
    qcExplosionCloud::DestroyPool();
    qcDebrisProxy::DestroyPool();
    blade->Explode();  // no pools: nothing to launch
    blade->p_track = nullptr;
    blade->Explode();  // no track either
    EXPECT_EQ(track->p_scene->p_first_child, nullptr);
    blade->EndExplosion();  // not an eliminating race: nobody is out
    EXPECT_FALSE(blade->eliminated);
    blade->p_track = track;
}

// A scripted crash: scrapes, a blade hit, damage, the warning and the
// explosion, with every sound, chatter line and effect start and stop in
// order, against the reference log (QV_UPDATE_GOLDEN=1 rewrites it).
TEST_F(BladeEvents, ScriptedCrashLog)
{
    std::vector<std::string>& log = sound.log;
    std::string lastState;
    // Adds a line only when the set of effects differs from the last one logged. The first call
    // always logs, since the cloud and debris counts keep the line from being empty.
    auto effects = [&](const char* when) {
        std::string line;
        const std::pair<u32, const char*> tags[] = {
            {qcBladeProxy::kLeftSparksCrc, "left_sparks"},   {qcBladeProxy::kRightSparksCrc, "right_sparks"},
            {qcBladeProxy::kLeftFlakesCrc, "left_flakes"},   {qcBladeProxy::kRightFlakesCrc, "right_flakes"},
            {qcBladeProxy::kExplosionFlameCrc, "explosion_flame"},
            {qcBladeProxy::kExplosionSmokeCrc, "explosion_smoke"}};
        for (auto [crc, name] : tags) {
            if (blade->IsActive(crc, nullptr)) {
                line += std::string(" ") + name;
            }
        }
        if ((blade->explosion_flags & 1u) != 0) {
            line += " flare";
        }
        if (blade->force_field->IsRunning()) {
            line += " force_field";
        }
        u32 clouds = 0, pieces = 0;
        for (u32 i = 0; i < qcExplosionCloud::kPoolSize; ++i) {
            clouds += qcExplosionCloud::GetPoolEntry(i)->IsRunning() ? 1 : 0;
        }
        for (u32 i = 0; i < qcDebrisProxy::kPoolSize; ++i) {
            pieces += qcDebrisProxy::GetPoolEntry(i)->IsLinked() ? 1 : 0;
        }
        line += " clouds " + std::to_string(clouds) + " debris " + std::to_string(pieces);
        if (line != lastState) {
            lastState = line;
            log.push_back(std::string(when) + ":" + line);
        }
    };
    ProxyEventLinks().eliminating_race = true;
    const float dt = 0.05f;
    for (int frame = 0; frame < 80; ++frame) {
        const float t = frame * dt;
        if (frame == 2) {
            Contact(0, 80.0f, 1.0f);  // right wall scrape
        } else if (frame == 6) {
            Contact(255, 150.0f, -1.0f);  // another blade on the left
        } else if (frame == 10) {
            Contact(3, 220.0f, 1.0f);  // force field
        }
        blade->display_state.gesture = frame == 14 ? 5 : 0;  // a taunt
        blade->display_state.damage = t < 1.0f ? 0.3f : 1.0f;
        // With steps of 0.05 s the warning covers frames 30 to 49 and the explosion frames 50 to
        // 69; the last ten frames show the aftermath.
        blade->display_state.flags.bits = (t >= 1.5f && t < 2.5f) ? 16u : (t >= 2.5f && t < 3.5f) ? 8u : 0u;
        Frame(dt);
        // The cloud and the debris are stepped here, after the blade, so the line logged below
        // shows the state after all three.
        qcExplosionCloud::GetPoolEntry(0)->Update(dt);
        qcDebrisProxy::UpdateAll(dt);
        // The label is the frame number counted from 1, not seconds: the scrape of frame 2 shows
        // up under t=3.
        effects(("t=" + std::to_string(frame + 1)).c_str());
    }
    std::string text;
    for (const std::string& line : log) {
        text += line + "\n";
    }
    // Effects are listed when they change, with the frame number.
    const std::string path = std::string(QV_SOURCE_DIR) + "/tests/blades/reference/scripted_crash.log";
    // Only the variable's presence counts, so a value of 0 rewrites the log too. The temporary
    // stream closes at the end of its statement, so the read below gets the new text. Binary mode
    // on both sides keeps line endings untouched.
    if (std::getenv("QV_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(text, want.str());
}
