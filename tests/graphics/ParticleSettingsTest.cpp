// The settings of the particle renderables: defaults, their files in both
// forms, the atlas each owns, copies, and how the console's renderables
// load them and fit their curves to an emitter.
#include "ParticleTestSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/objectfile/FcXmlObjectReader.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsFlatTrailSettings.h"
#include "graphics/particles/FsStreakSettings.h"
#include "graphics/particles/FsTrailSettings.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "graphics/xbox/particles/fiParticleRenderableXbox.h"
#include "services/device/TcDeviceHolder.h"

#include <cmath>

namespace {

// Four equal values make the curve flat, and the range must still be the full 0 to 1. The scale of
// 3 fits that range: four values have three segments between them, and 3 / (1 - 0) = 3. The
// comparisons are exact, so a default that is only close fails.
void ExpectConstant(const FcCurve& curve, float value, const char* name)
{
    EXPECT_EQ(curve.value0, value) << name;
    EXPECT_EQ(curve.value1, value) << name;
    EXPECT_EQ(curve.value2, value) << name;
    EXPECT_EQ(curve.value3, value) << name;
    EXPECT_EQ(curve.min_t, 0.0f) << name;
    EXPECT_EQ(curve.max_t, 1.0f) << name;
    EXPECT_EQ(curve.scale, 3.0f) << name;
}

// The console device, made by its module name (not opened: its renderable
// factory needs no display).
class ParticleRenderableTest : public ParticleTest {
protected:
    // The base SetUp comes first, so the pool's use is checked and the random sequence seeded
    // before the device exists.
    void SetUp() override
    {
        ParticleTest::SetUp();
        ASSERT_TRUE(m_device.Create("FGraphicsDeviceXbox"));
    }

    // A fixture member outlives the test body, so renderables held in a test's locals are
    // destroyed while the device that made them still exists.
    TcDeviceHolder<FiGraphicsDevice> m_device;
};

// The interface pointer is cast to the console's class so that tests can read its draw counters.
fiParticleRenderableXbox* Console(FiParticleRenderable* renderable)
{
    return CastObject<fiParticleRenderableXbox>(renderable);
}

} // namespace

// Each object comes straight from Create with no file behind it, so these are the values a field
// keeps when nothing sets it.
TEST(ParticleSettings, Defaults)
{
    tOwned<FsBillboardSettings> billboard(FsBillboardSettings::Create());
    // Create alone gives no atlas. A default one appears only when a renderable loads settings and
    // finds no usable file.
    EXPECT_EQ(billboard->p_texture_matrix, nullptr);
    EXPECT_TRUE(billboard->additive);
    EXPECT_FALSE(billboard->use_random_frame);
    EXPECT_FALSE(billboard->use_cycling_frame);
    EXPECT_EQ(billboard->rotation_speed, 5.0f);
    EXPECT_TRUE(billboard->alternate_spin);
    for (const FcCurve* c : {&billboard->alpha, &billboard->width, &billboard->height, &billboard->red,
                             &billboard->green, &billboard->blue}) {
        ExpectConstant(*c, 1.0f, "billboard");
    }

    tOwned<FsCornflakeSettings> cornflake(FsCornflakeSettings::Create());
    EXPECT_EQ(cornflake->colour, (FcColour{1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(cornflake->additive);
    EXPECT_EQ(cornflake->rotation_speed, 0.5f);
    ExpectConstant(cornflake->alpha, 1.0f, "cornflake alpha");
    ExpectConstant(cornflake->scale, 0.25f, "cornflake scale");

    tOwned<FsStreakSettings> streak(FsStreakSettings::Create());
    ExpectConstant(streak->size, 1.0f, "streak size");
    tOwned<FsTrailSettings> trail(FsTrailSettings::Create());
    EXPECT_TRUE(trail->additive);
    ExpectConstant(trail->scale, 1.0f, "trail scale");
    tOwned<FsFlatTrailSettings> flat(FsFlatTrailSettings::Create());
    EXPECT_EQ(flat->v_length, 1.0f);
    ExpectConstant(flat->scale, 1.0f, "flat trail scale");
}

// Walks the field descriptors of each class and compares the names as an ordered list, so moving a
// field fails just as adding, dropping or renaming one does. A deliberate change to a class needs
// the same change in its row here.
TEST(ParticleSettings, FieldsInFileOrder)
{
    struct Case {
        FiClass* c;
        std::vector<std::string> fields;
    } cases[] = {
        {FsBillboardSettings::GetStaticClass(),
         {"p_texture_matrix", "additive", "use_random_frame", "use_cycling_frame", "rotation_speed",
          "alternate_spin", "alpha", "width", "height", "red", "green", "blue"}},
        {FsStreakSettings::GetStaticClass(),
         {"p_texture_matrix", "use_random_frame", "use_cycling_frame", "size", "alpha", "red", "green", "blue"}},
        {FsTrailSettings::GetStaticClass(),
         {"p_texture_matrix", "additive", "use_random_frame", "use_cycling_frame", "alpha", "red", "green", "blue",
          "scale"}},
        {FsCornflakeSettings::GetStaticClass(),
         {"p_texture_matrix", "colour", "additive", "use_random_frame", "use_cycling_frame", "rotation_speed",
          "alpha", "scale"}},
        {FsFlatTrailSettings::GetStaticClass(),
         {"p_texture_matrix", "additive", "use_random_frame", "use_cycling_frame", "v_length", "alpha", "red",
          "green", "blue", "scale"}},
        {FsEmitterSettings::GetStaticClass(),
         {"age_limit", "age_variance", "emission_rate", "fixed_count", "direction_cone_angle", "speed_initial",
          "speed_variance", "use_velocity", "force", "drag", "size_variance", "mass_initial", "mass_variance"}},
        {FcEmitter::GetStaticClass(), {"p_settings", "buffer_size", "searching_for_field_group"}},
        {FcTextureMatrix::GetStaticClass(), {"file_name", "cells_x", "cells_y", "folder_override", "p_texture"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        // The descriptors form a linked list that ends in null.
        for (const FcFieldDescriptor* f = c.c->GetFields(); f != nullptr; f = f->GetNext()) {
            names.push_back(f->GetName());
        }
        EXPECT_EQ(names, c.fields) << c.c->GetName().GetChars();
        // The module name is turned into a string so that the text is compared rather than two
        // pointers.
        EXPECT_EQ(std::string(c.c->GetModule()->name),
                  c.c == FcTextureMatrix::GetStaticClass() ? "FGraphics" : "FParticle");
        // Each class derives directly from FiObject. That is why fields the settings have in
        // common, such as the atlas pointer, are listed again in each row.
        EXPECT_EQ(c.c->GetParent(), FiObject::GetStaticClass());
    }
}

// Follows the count of live atlases through a clone and two destructions: two above the start
// while both objects live, one once the source is gone, none once the copy is gone. Counting from
// a starting value keeps atlases held elsewhere from upsetting the result.
TEST(ParticleSettings, ASettingsObjectOwnsItsAtlas)
{
    const u32 atlases = FcTextureMatrix::GetStaticClass()->GetLiveInstances();
    // Held as a plain pointer because the test destroys it by hand halfway, while the copy must
    // live on.
    FsTrailSettings* trail = FsTrailSettings::Create();
    trail->p_texture_matrix = FcTextureMatrix::Create();
    trail->p_texture_matrix->cells_x = 4;
    // The cells follow from the grid size, so this comes after cells_x is set: 4 across and the
    // default single row give the 4 cells expected in the copy.
    trail->p_texture_matrix->BuildCells();
    tOwned<FsTrailSettings> copy(static_cast<FsTrailSettings*>(trail->Clone()));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->p_texture_matrix, nullptr);
    EXPECT_NE(copy->p_texture_matrix, trail->p_texture_matrix);
    EXPECT_EQ(copy->p_texture_matrix->cells.count, 4u);
    EXPECT_EQ(FcTextureMatrix::GetStaticClass()->GetLiveInstances(), atlases + 2);
    trail->Destroy();
    EXPECT_EQ(FcTextureMatrix::GetStaticClass()->GetLiveInstances(), atlases + 1);
    // Resetting the holder destroys the copy now instead of at the end of the scope, so the final
    // count can be checked.
    copy.reset();
    EXPECT_EQ(FcTextureMatrix::GetStaticClass()->GetLiveInstances(), atlases);
}

// Writes one object as binary and as XML, reads both back and holds them to the same checks. The
// values set here differ from the defaults, so a field that a reader skipped would show up as its
// default.
TEST(ParticleSettings, BothFileFormsKeepEveryValue)
{
    FsCornflakeSettings* cornflake = FsCornflakeSettings::Create();
    cornflake->p_texture_matrix = FcTextureMatrix::Create();
    cornflake->p_texture_matrix->file_name = "graphics/sfx/particles/flake.fab";
    cornflake->p_texture_matrix->cells_x = 2;
    cornflake->colour = {0.5f, 0.25f, 1.0f};
    cornflake->rotation_speed = 2.0f;
    // Four different values followed by the range, 0 to 2, so that swapped values or a lost range
    // cannot pass unnoticed.
    cornflake->scale.Set(0.1f, 0.2f, 0.3f, 0.4f, 0.0f, 2.0f);
    // The holder takes over the object and, with it, the atlas. The plain pointer stays usable
    // until the test ends.
    tOwned<FsCornflakeSettings> original(cornflake);
    tbBytes binary;
    ASSERT_TRUE(WriteObjectFile(cornflake, binary));
    FcMemoryOutputFile text;
    ASSERT_TRUE(WriteXmlObject(&text, cornflake, FiObject::GetStaticClass()));
    FcMemoryInputFile textIn(text.GetData(), text.GetSize());
    tOwned<FsCornflakeSettings> fromText(CastObject<FsCornflakeSettings>(ReadXmlObject(FiObject::GetStaticClass(), &textIn)));
    tOwned<FsCornflakeSettings> fromBinary(
        CastObject<FsCornflakeSettings>(ReadObjectFile(binary, FiObject::GetStaticClass())));
    for (const FsCornflakeSettings* read : {fromText.get(), fromBinary.get()}) {
        // CastObject gives null for an object of another class, so a wrong type stops the test
        // here.
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->colour, cornflake->colour);
        EXPECT_EQ(read->rotation_speed, 2.0f);
        EXPECT_EQ(read->scale, cornflake->scale);
        ASSERT_NE(read->p_texture_matrix, nullptr);
        EXPECT_EQ(read->p_texture_matrix->file_name, cornflake->p_texture_matrix->file_name);
        // The cells are not among the atlas's file fields and BuildCells was not called on the
        // source, so a count of 2 shows that reading an atlas builds its cells from cells_x = 2.
        EXPECT_EQ(read->p_texture_matrix->cells.count, 2u);
    }
}

TEST_F(ParticleRenderableTest, CurvesAfterApplySettings)
{
    // A billboard curve of (0, 1, 1, 0) over 0 to 1, on an emitter whose
    // particles live 3 s: stretched over their lives. A cornflake keeps the
    // stored range; a burst emitter (no age limit) leaves the curves as
    // stored rather than divide by its 0.
    struct Case {
        const char* what;
        // A pointer to the factory method, so that each row picks the kind of renderable to make.
        FiParticleRenderable* (FiGraphicsDevice::*make)();
        float age_limit;
        float ages[3];
        float alphas[3];
    } cases[] = {
        {"billboard", &FiGraphicsDevice::CreateBillboardRenderable, 3.0f, {1.5f, 3.0f, 4.0f}, {1.0f, 0.0f, 0.0f}},
        {"billboard, early", &FiGraphicsDevice::CreateBillboardRenderable, 3.0f, {0.5f, 1.0f, 2.5f}, {0.5f, 1.0f, 0.5f}},
        {"cornflake", &FiGraphicsDevice::CreateCornflakeRenderable, 3.0f, {0.5f, 1.0f, 2.0f}, {1.0f, 0.0f, 0.0f}},
        {"burst billboard", &FiGraphicsDevice::CreateBillboardRenderable, 0.0f, {0.5f, 1.0f, 2.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        // The call binds tighter than ->*, so the parentheses around the member access are
        // required.
        tOwned<FiParticleRenderable> renderable((m_device.Get()->*c.make)());
        ASSERT_NE(renderable, nullptr) << c.what;
        // No such file exists, so the renderable falls back to default settings, whose alpha the
        // test then replaces.
        renderable->LoadSettings("particles/not_there.fab");
        FiObject* settings = renderable->GetSettings();
        ASSERT_NE(settings, nullptr);
        FcCurve* alpha = nullptr;
        // A row with another kind of renderable needs its own branch here; without one alpha stays
        // null and the assertion below stops the test.
        if (FsBillboardSettings* b = CastObject<FsBillboardSettings>(settings)) {
            alpha = &b->alpha;
        } else if (FsCornflakeSettings* f = CastObject<FsCornflakeSettings>(settings)) {
            alpha = &f->alpha;
        }
        ASSERT_NE(alpha, nullptr) << c.what;
        // Set before ApplySettings, which adjusts this same curve in place; setting it afterwards
        // would put the range back to 0 to 1.
        alpha->Set(0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f);
        tOwned<FcEmitter> emitter = StartEmitter(MakeEmitterSettings(c.age_limit, 10.0f, 1));
        // ApplySettings takes the age limit from the emitter's settings, so the emitter must be
        // attached first.
        renderable->emitter = emitter.get();
        renderable->ApplySettings();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(alpha->Evaluate(c.ages[i]), c.alphas[i], 1e-6f) << c.what << " at " << c.ages[i];
        }
        // Stretching over an age limit of 0 would leave a range of no length and a scale of 3 / 0,
        // which is infinite.
        EXPECT_TRUE(std::isfinite(alpha->scale)) << c.what;
    }
}

// Loads settings for each kind of renderable from files that are found, missing or of the wrong
// class, then checks the class, the atlas count and which file won. The stored values differ from
// the defaults, and the two flake files from each other, so the value read tells its source.
TEST_F(ParticleRenderableTest, EachAppearanceLoadsItsSettingsClass)
{
    tSettingsFiles files("particle-renderable-settings");
    tOwned<FsStreakSettings> streak(FsStreakSettings::Create());
    streak->size.Set(2, 2, 2, 2, 0, 1);
    files.WriteBinary("particles/appearance/streak.fab", streak.get());
    tOwned<FsCornflakeSettings> flakeText(FsCornflakeSettings::Create());
    flakeText->rotation_speed = 7.0f;
    files.WriteText("particles/appearance/flake.xml", flakeText.get());
    tOwned<FsCornflakeSettings> flakeBinary(FsCornflakeSettings::Create());
    flakeBinary->rotation_speed = 3.0f;
    files.WriteBinary("particles/appearance/flake.fab", flakeBinary.get());
    // A file of the wrong kind counts as missing.
    files.WriteBinary("particles/appearance/wrong.fab", streak.get());
    // Mounted only after the last file is written.
    files.Mount();

    const u32 atlases = FcTextureMatrix::GetStaticClass()->GetLiveInstances();
    // The streak row spells its path with capitals, backslashes and another extension, and must
    // still find streak.fab.
    struct Case {
        FiParticleRenderable* (FiGraphicsDevice::*make)();
        const char* file;
        FiClass* settings_class;
        u32 type_tag;
        // True where the load falls back to defaults, which bring an atlas of their own. The files
        // here were written without an atlas, so settings read from them have none.
        bool default_atlas;
    } cases[] = {
        {&FiGraphicsDevice::CreateBillboardRenderable, "particles/appearance/missing", FsBillboardSettings::GetStaticClass(), 0x1002, true},
        {&FiGraphicsDevice::CreateStreakRenderable, "Particles\\Appearance\\STREAK.pfx", FsStreakSettings::GetStaticClass(), 0x1002, false},
        {&FiGraphicsDevice::CreateTrailRenderable, "particles/appearance/wrong.fab", FsTrailSettings::GetStaticClass(), 0x1004, true},
        {&FiGraphicsDevice::CreateFlatTrailRenderable, "", FsFlatTrailSettings::GetStaticClass(), 0x1004, true},
        {&FiGraphicsDevice::CreateCornflakeRenderable, "particles/appearance/flake.fab", FsCornflakeSettings::GetStaticClass(), 0x1002, false},
    };
    for (const Case& c : cases) {
        tOwned<FiParticleRenderable> renderable((m_device.Get()->*c.make)());
        ASSERT_NE(renderable, nullptr);
        EXPECT_EQ(renderable->type_tag, c.type_tag);
        EXPECT_EQ(renderable->GetSettings(), nullptr);
        renderable->LoadSettings(c.file);
        // Loading a second time must replace the first settings and free their atlas; if they were
        // kept, the count below would be one too high.
        renderable->LoadSettings(c.file);
        ASSERT_NE(renderable->GetSettings(), nullptr) << c.file;
        EXPECT_EQ(renderable->GetSettings()->GetClass(), c.settings_class) << c.file;
        // The renderable of the previous row was destroyed at the end of its pass, so each row
        // counts from the same start.
        EXPECT_EQ(FcTextureMatrix::GetStaticClass()->GetLiveInstances(), atlases + (c.default_atlas ? 1 : 0))
            << c.file;
    }
    EXPECT_EQ(m_device->CreateAppearance1Renderable(), nullptr);

    // Cornflakes read the text form first.
    tOwned<FiParticleRenderable> flake(m_device->CreateCornflakeRenderable());
    // The binary file is asked for by name, yet the speed of 7 from flake.xml is expected, not the
    // 3 stored in flake.fab.
    flake->LoadSettings("particles/appearance/flake.fab");
    EXPECT_EQ(CastObject<FsCornflakeSettings>(flake->GetSettings())->rotation_speed, 7.0f);
    tOwned<FiParticleRenderable> streakRenderable(m_device->CreateStreakRenderable());
    // The name has no extension here. A size of 2 proves the file was read, since the default is
    // 1.
    streakRenderable->LoadSettings("particles/appearance/streak");
    EXPECT_EQ(CastObject<FsStreakSettings>(streakRenderable->GetSettings())->size.value0, 2.0f);

    // A copy of a renderable owns a copy of its settings.
    tOwned<FiParticleRenderable> copy(static_cast<FiParticleRenderable*>(streakRenderable->Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetSettings(), streakRenderable->GetSettings());
    EXPECT_EQ(CastObject<FsStreakSettings>(copy->GetSettings())->size.value0, 2.0f);
}

TEST_F(ParticleRenderableTest, TheRenderablesCountWhatTheyDraw)
{
    FsEmitterSettings* settings = MakeEmitterSettings(1.0f, 50.0f);
    tOwned<FcEmitter> emitter = StartEmitter(settings);
    // 50 particles a second for 0.2 s gives 10, and none comes near the age limit of 1 s.
    emitter->Step(0.2f);
    ASSERT_EQ(emitter->live_count, 10u);
    // Ages the oldest particle past its limit by hand. With no further Step it stays in the live
    // list, so what the renderables do with it can be seen.
    emitter->head->age = 2.0f;
    tOwned<FiParticleRenderable> billboard(m_device->CreateBillboardRenderable());
    tOwned<FiParticleRenderable> trail(m_device->CreateTrailRenderable());
    for (FiParticleRenderable* r : {billboard.get(), trail.get()}) {
        r->emitter = emitter.get();
        // The defaults: one cell, no texture.
        r->LoadSettings("particles/appearance/absent");
        // The device was never opened, so the test looks at the counters and not at any picture.
        r->Render(nullptr);
    }
    EXPECT_EQ(Console(billboard.get())->drawn_particles, 9u) << "an expired particle is not drawn";
    // Unlike the billboard, the trail still counts the expired particle.
    EXPECT_EQ(Console(trail.get())->drawn_particles, 10u);
    // One Render call gives a count of one; loading the settings adds nothing to it.
    EXPECT_EQ(Console(trail.get())->render_count, 1u);
}
