// Particle fields: the default field's gravity, the vortex, the box and its
// faces, containment and exclusion, the order of fields in a group, groups
// an emitter does not see, and the group table.
#include "ParticleTestSupport.h"

#include "core/text/CrcOfName.h"
#include "graphics/particles/FcParticleField.h"
#include "graphics/particles/FsFieldSettings.h"

#include <memory>
#include <string>

namespace {

// A registered field, unregistered and freed with its holder.
struct tFieldDeleter {
    void operator()(FcParticleField* field) const
    {
        field->Unregister();
        delete field;
    }
};
using tField = std::unique_ptr<FcParticleField, tFieldDeleter>;

// A field of the group with the settings (default ones when null) at the
// placement.
tField RegisterField(const char* tag, const FcTransform& placement, FsFieldSettings* settings = nullptr)
{
    tField field(new (std::nothrow) FcParticleField());
    field->Register(tag, placement, "particles/no_such_field.fab");
    if (settings != nullptr) {
        field->settings->Destroy();
        field->settings = settings;
    }
    return field;
}

FsFieldSettings* Settings(bool force, bool vortex, bool containment, bool exclusion, const FcVector& push = {},
                          float turn = 0.0f)
{
    FsFieldSettings* s = FsFieldSettings::Create();
    s->type_force = force;
    s->type_vortex = vortex;
    s->type_containment = containment;
    s->type_exclusion = exclusion;
    s->force = push;
    s->angular_velocity = turn;
    return s;
}

// A burst emitter holding one particle with the place it came from, where it
// is and its velocity.
tOwned<FcEmitter> OneParticle(const FcVector& from, const FcVector& to, const FcVector& velocity = {},
                              const char* tag = "")
{
    FsEmitterSettings* settings = MakeEmitterSettings(0.0f, 0.0f, 1);
    settings->speed_initial = 0.0f;
    tOwned<FcEmitter> emitter = StartEmitter(settings, PointAt({}), tag);
    FsParticle& p = *emitter->head;
    p.position = to;
    p.velocity = velocity;
    p.StorePreviousPosition(from);
    return emitter;
}

FcTransform Box(const FcVector& centre, float size)
{
    FcTransform t;
    t.scaling = {size, size, size};
    t.translation = centre;
    return t;
}

} // namespace

TEST_F(ParticleTest, TheDefaultFieldPullsWithGravity)
{
    tField field = RegisterField("gravity-test", Box({}, 10.0f));
    ASSERT_NE(field->settings, nullptr);
    EXPECT_TRUE(field->settings->type_force);
    EXPECT_FALSE(field->settings->type_vortex);
    EXPECT_FALSE(field->settings->type_containment);
    EXPECT_FALSE(field->settings->type_exclusion);
    EXPECT_EQ(field->settings->force, (FcVector{0.0f, -9.81f, 0.0f}));
    EXPECT_EQ(field->settings->angular_velocity, 0.0f);

    tOwned<FcEmitter> emitter = OneParticle({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    for (int i = 1; i <= 3; ++i) {
        field->Apply(0.1f, *emitter);
        EXPECT_NEAR(emitter->head->velocity.y, -0.981f * i, 1e-5f);
        EXPECT_EQ(emitter->head->velocity.x, 0.0f);
    }
    // A turned field pushes along its turned axes; its scaling plays no part.
    FcTransform turned = Box({}, 10.0f);
    turned.rotation.SetRotationZ(std::numbers::pi_v<float> / 2.0f);
    field->SetTransform(turned);
    emitter->head->velocity = {};
    field->Apply(1.0f, *emitter);
    EXPECT_NEAR(emitter->head->velocity.x, 9.81f, 1e-4f);
    EXPECT_NEAR(emitter->head->velocity.y, 0.0f, 1e-4f);
}

TEST_F(ParticleTest, AVortexQuarterTurn)
{
    tField field = RegisterField("vortex-test", Box({}, 1.0f), Settings(false, true, false, false, {}, 90.0f));
    tOwned<FcEmitter> emitter = OneParticle({0.4f, 0.0f, 0.0f}, {0.4f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    field->Apply(1.0f, *emitter);
    EXPECT_NEAR(emitter->head->position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(emitter->head->position.y, -0.4f, 1e-6f);
    EXPECT_NEAR(emitter->head->position.z, 0.0f, 1e-6f);
    EXPECT_EQ(emitter->head->velocity, (FcVector{1.0f, 2.0f, 3.0f})) << "the velocity is not turned";

    // About a centre elsewhere the turn is about that centre.
    field->SetTransform(Box({10.0f, 0.0f, 0.0f}, 2.0f));
    tOwned<FcEmitter> other = OneParticle({10.5f, 0.0f, 0.0f}, {10.5f, 0.0f, 0.0f});
    field->Apply(1.0f, *other);
    EXPECT_NEAR(other->head->position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(other->head->position.y, -0.5f, 1e-5f);
}

TEST_F(ParticleTest, TheBoxAndItsFaces)
{
    tField field = RegisterField("box-test", Box({1.0f, 0.0f, 0.0f}, 10.0f));
    struct Case {
        FcVector point;
        bool inside;
    } cases[] = {
        {{1.0f, 0.0f, 0.0f}, true},  {{6.0f, 0.0f, 0.0f}, true},   {{-4.0f, 5.0f, -5.0f}, true},
        {{6.01f, 0.0f, 0.0f}, false}, {{1.0f, 5.01f, 0.0f}, false}, {{1.0f, 0.0f, -5.5f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(field->Contains(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST_F(ParticleTest, ContainmentAndExclusion)
{
    struct Case {
        const char* what;
        FsFieldSettings* settings;
        FcVector from;
        FcVector to;
        FcVector position_after;
        float velocity_y_after;
    } cases[] = {
        // Leaving a containment field: put back, and still pushed.
        {"containment, leaving", Settings(true, false, true, false, {0.0f, 1.0f, 0.0f}), {0.4f, 0, 0}, {0.6f, 0, 0},
         {0.4f, 0, 0}, 1.0f},
        // Leaving a plain field: left alone.
        {"plain, leaving", Settings(true, false, false, false, {0.0f, 1.0f, 0.0f}), {0.4f, 0, 0}, {0.6f, 0, 0},
         {0.6f, 0, 0}, 0.0f},
        // Entering an exclusion field: put back, neither pushed nor turned.
        {"exclusion, entering", Settings(true, true, false, true, {0.0f, 1.0f, 0.0f}, 90.0f), {0.6f, 0, 0},
         {0.4f, 0, 0}, {0.6f, 0, 0}, 0.0f},
        // Entering a plain field: pushed.
        {"plain, entering", Settings(true, false, false, false, {0.0f, 1.0f, 0.0f}), {0.6f, 0, 0}, {0.4f, 0, 0},
         {0.4f, 0, 0}, 1.0f},
        // Through the box in one step: left alone.
        {"through", Settings(true, false, true, true, {0.0f, 1.0f, 0.0f}), {-0.7f, 0, 0}, {0.7f, 0, 0},
         {0.7f, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        tField field = RegisterField("containment-test", Box({}, 1.0f), c.settings);
        tOwned<FcEmitter> emitter = OneParticle(c.from, c.to);
        field->Apply(1.0f, *emitter);
        const FsParticle& p = *emitter->head;
        // A particle put back lies within two steps of the 16-bit encoding of
        // where it was: the words it is read back from, and one step further
        // back along its movement.
        EXPECT_NEAR(p.position.x, c.position_after.x, 0.0065f) << c.what;
        EXPECT_NEAR(p.position.y, c.position_after.y, 0.0065f) << c.what;
        EXPECT_EQ(p.velocity.y, c.velocity_y_after) << c.what;
    }

    // Step after step, along either direction of an axis: a particle flying
    // outward stays in, one flying inward stays out. Read back from the
    // 16-bit words alone, the place a particle is put back to would creep
    // along the axis it moves down by up to an encoding step a time, and a
    // particle leaving from a face (-0.3 lands on -0.5) would seem to have
    // come from outside.
    struct Run {
        bool contain;
        float start;
        float speed;
    } runs[] = {{true, 0.27f, 1.0f},   {true, -0.27f, -1.0f}, {true, -0.3f, -1.0f},
                {false, -0.83f, 1.0f}, {false, 0.83f, -1.0f}, {false, 0.8f, -1.0f}};
    for (const Run& r : runs) {
        static u32 run = 0;
        const std::string tag = "keep-" + std::to_string(run++);
        tField field = RegisterField(tag.c_str(), Box({}, 1.0f), Settings(false, false, r.contain, !r.contain));
        FsEmitterSettings* settings = MakeEmitterSettings(0.0f, 0.0f, 1);
        settings->speed_initial = r.speed;
        tOwned<FcEmitter> emitter = StartEmitter(settings, PointAt({0.0f, 0.0f, r.start}), tag.c_str());
        for (int i = 0; i < 200; ++i) {
            emitter->Step(0.1f);
            ASSERT_EQ(field->Contains(emitter->head->position), r.contain) << r.start << " step " << i;
        }
    }
}

TEST_F(ParticleTest, ForceFirstThenTheTurn)
{
    tField field =
        RegisterField("both-test", Box({}, 1.0f), Settings(true, true, false, false, {0.0f, 2.0f, 0.0f}, 90.0f));
    tOwned<FcEmitter> emitter = OneParticle({0.4f, 0.0f, 0.0f}, {0.4f, 0.0f, 0.0f});
    field->Apply(1.0f, *emitter);
    EXPECT_EQ(emitter->head->velocity, (FcVector{0.0f, 2.0f, 0.0f}));
    EXPECT_NEAR(emitter->head->position.y, -0.4f, 1e-6f) << "the position turns, the new velocity does not";
}

TEST_F(ParticleTest, FieldsOfAGroupActInRegistrationOrder)
{
    // A containment field that puts the particle back, then a force field:
    // in that order the particle is pushed; the other way round it is not,
    // since the force field finds it outside.
    FcParticleFieldList* list = nullptr;
    {
        tField keep = RegisterField("order-test", Box({}, 1.0f), Settings(false, false, true, false));
        tField push = RegisterField("order-test", Box({}, 1.0f), Settings(true, false, false, false, {1, 0, 0}));
        tField elsewhere = RegisterField("order-test-other", Box({}, 1.0f), Settings(true, false, false, false, {0, 1, 0}));
        list = FcParticleField::FindGroup(CrcOfName("order-test"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, 2u);
        EXPECT_EQ(list->head->value, keep.get());
        EXPECT_EQ(list->tail->value, push.get());
        FsEmitterSettings* settings = MakeEmitterSettings(0.0f, 0.0f, 1);
        settings->speed_initial = 6.0f;
        tOwned<FcEmitter> emitter = StartEmitter(settings, PointAt({0.0f, 0.0f, 0.4f}), "order-test");
        emitter->Step(0.1f);
        EXPECT_EQ(emitter->field_group, list);
        EXPECT_NEAR(emitter->head->position.z, 0.4f, 0.0065f);
        EXPECT_FLOAT_EQ(emitter->head->velocity.x, 0.1f);
        EXPECT_EQ(emitter->head->velocity.y, 0.0f) << "a field of another group does nothing";
    }
    {
        tField push = RegisterField("order-test-reversed", Box({}, 1.0f), Settings(true, false, false, false, {1, 0, 0}));
        tField keep = RegisterField("order-test-reversed", Box({}, 1.0f), Settings(false, false, true, false));
        FsEmitterSettings* settings = MakeEmitterSettings(0.0f, 0.0f, 1);
        settings->speed_initial = 6.0f;
        tOwned<FcEmitter> emitter = StartEmitter(settings, PointAt({0.0f, 0.0f, 0.4f}), "order-test-reversed");
        emitter->Step(0.1f);
        EXPECT_NEAR(emitter->head->position.z, 0.4f, 0.0065f);
        EXPECT_EQ(emitter->head->velocity.x, 0.0f);
    }
    // The entry stays once its fields have gone.
    EXPECT_EQ(FcParticleField::FindGroup(CrcOfName("order-test")), list);
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(list->head, nullptr);
    EXPECT_EQ(list->tail, nullptr);
}

TEST_F(ParticleTest, LateFieldsAndEmptyTags)
{
    // The group is looked up at the emitter's first step: fields of a group
    // that first registers later are never applied.
    // (A group's entry stays once made, so each run takes a tag of its own.)
    static u32 run = 0;
    const std::string tag = "late-fields-test-" + std::to_string(run++);
    tOwned<FcEmitter> early = StartEmitter(MakeEmitterSettings(0.0f, 0.0f, 1), PointAt({}), tag.c_str());
    EXPECT_EQ(early->searching_for_field_group, CrcOfName(tag.c_str()));
    early->Step(0.1f);
    EXPECT_EQ(early->searching_for_field_group, 0u);
    EXPECT_EQ(early->field_group, nullptr);
    tField late = RegisterField(tag.c_str(), Box({}, 100.0f), Settings(true, false, false, false, {5, 0, 0}));
    early->Step(0.1f);
    EXPECT_EQ(early->head->velocity.x, 0.0f);

    // An empty tag (CRC 0) looks no group up, not even one registered under
    // the empty tag.
    tField untagged = RegisterField("", Box({}, 100.0f), Settings(true, false, false, false, {5, 0, 0}));
    tOwned<FcEmitter> plain = StartEmitter(MakeEmitterSettings(0.0f, 0.0f, 1));
    EXPECT_EQ(plain->searching_for_field_group, 0u);
    plain->Step(0.1f);
    EXPECT_EQ(plain->field_group, nullptr);
    EXPECT_EQ(plain->head->velocity.x, 0.0f);
}

TEST_F(ParticleTest, TheGroupTable)
{
    EXPECT_EQ(FcParticleField::GetGroupTable().GetBucketCount(), 5u);
    // A record that never registered leaves the table as it was.
    const u32 entries = FcParticleField::GetGroupTable().GetCount();
    FcParticleField stranger;
    stranger.group_tag = "never-registered-test";
    stranger.Unregister();
    EXPECT_EQ(FcParticleField::GetGroupTable().GetCount(), entries);
    // A record of a known group that is not in its list changes nothing
    // either.
    tField member = RegisterField("table-test", Box({}, 1.0f));
    FcParticleField outsider;
    outsider.group_tag = "table-test";
    outsider.Unregister();
    EXPECT_EQ(FcParticleField::FindGroup(CrcOfName("table-test"))->count, 1u);
}

TEST_F(ParticleTest, FieldSettingsFromAFile)
{
    tSettingsFiles files("particle-field-settings");
    tOwned<FsFieldSettings> stored(Settings(false, true, false, false, {}, 45.0f));
    files.WriteBinary("particles/fields/swirl.fab", stored.get());
    files.Mount();
    tField field(new (std::nothrow) FcParticleField());
    field->Register("file-test", Box({}, 1.0f), "Particles\\Fields\\SWIRL.txt");
    ASSERT_NE(field->settings, nullptr);
    EXPECT_TRUE(field->settings->type_vortex);
    EXPECT_FALSE(field->settings->type_force);
    EXPECT_EQ(field->settings->angular_velocity, 45.0f);
}
