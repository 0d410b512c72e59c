// The generated particle content: every settings file loads as what its
// name says, the atlases find their textures, and the particle scene runs.
#include "ParticleTestSupport.h"

#include "core/text/CrcOfName.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/particles/FcParticleField.h"
#include "graphics/particles/FiAppearanceSettings.h"
#include "graphics/particles/FsBillboardSettings.h"
#include "graphics/particles/FsCornflakeSettings.h"
#include "graphics/particles/FsFieldSettings.h"
#include "graphics/particles/FsFlatTrailSettings.h"
#include "graphics/particles/FsStreakSettings.h"
#include "graphics/particles/FsTrailSettings.h"
#include "graphics/particles/SettingsFiles.h"
#include "graphics/textures/FcTextureMatrix.h"
#include "scene/items/FcParticleEmitterItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "scene/nodes/SceneFiles.h"
#include "services/device/TcDeviceHolder.h"
#include "services/resource/FcResourceClass.h"

namespace {

class ParticleContentTest : public ParticleTest {
protected:
    // The base class is set up before the content is mounted, and TearDown undoes the two in the
    // opposite order.
    void SetUp() override
    {
        ParticleTest::SetUp();
        m_volume = std::make_unique<ScopedContentVolume>(GeneratedContentFolder());
        ASSERT_TRUE(m_volume->Mounted());
    }
    void TearDown() override
    {
        m_volume.reset();
        // Runs after the volume is gone and before the base class is torn down, so that textures
        // no longer referred to are not carried over into the next test.
        FcResourceClass::PurgeUnreferenced(FiTextureImage::GetStaticClass());
        ParticleTest::TearDown();
    }

    // The cast is unchecked and relies on the class passed to the loader being T's own. A failed
    // load gives an empty pointer, which the callers assert on before they use it. The caller owns
    // the result.
    template <typename T>
    tOwned<T> Load(const char* name)
    {
        return tOwned<T>(static_cast<T*>(LoadSettingsObject(name, T::GetStaticClass())));
    }

    std::unique_ptr<ScopedContentVolume> m_volume;
};

} // namespace

TEST_F(ParticleContentTest, EmitterSettings)
{
    // The capacity is not stored in this table's files as such but computed from the settings, so
    // it checks the loaded ages, rates and counts together. The cone angle and the burst flag are
    // compared directly.
    struct Case {
        const char* name;
        u32 capacity;
        float cone;
        bool burst;
    } cases[] = {
        {"particles/emitters/continuous.fab", 53, 20.0f, false},
        {"particles/emitters/burst.fab", 120, 360.0f, true},
        {"particles/emitters/cone_0.fab", 94, 0.0f, false},
        {"particles/emitters/cone_90.fab", 94, 90.0f, false},
        {"particles/emitters/cone_360.fab", 94, 360.0f, false},
        {"particles/emitters/force_drag.fab", 83, 25.0f, false},
    };
    for (const Case& c : cases) {
        tOwned<FsEmitterSettings> settings = Load<FsEmitterSettings>(c.name);
        ASSERT_NE(settings, nullptr) << c.name;
        EXPECT_EQ(FcEmitter::ComputeCapacity(*settings), c.capacity) << c.name;
        EXPECT_EQ(settings->direction_cone_angle, c.cone) << c.name;
        EXPECT_EQ(settings->IsBurst(), c.burst) << c.name;
    }
    tOwned<FsEmitterSettings> fountain = Load<FsEmitterSettings>("particles/emitters/force_drag.fab");
    // The comparison is exact: the file must give back the very float that the literal stands for.
    EXPECT_EQ(fountain->force, (FcVector{0.0f, -9.81f, 0.0f}));
    EXPECT_GT(fountain->drag, 0.0f);
}

TEST_F(ParticleContentTest, FieldSettingsOfEachKind)
{
    // All four flags are checked for each file, so a field that carries a second kind besides its
    // own fails as well.
    struct Case {
        const char* name;
        bool force, vortex, containment, exclusion;
    } cases[] = {
        {"particles/fields/force.fab", true, false, false, false},
        {"particles/fields/vortex.fab", false, true, false, false},
        {"particles/fields/containment.fab", false, false, true, false},
        {"particles/fields/exclusion.fab", false, false, false, true},
    };
    for (const Case& c : cases) {
        tOwned<FsFieldSettings> settings = Load<FsFieldSettings>(c.name);
        ASSERT_NE(settings, nullptr) << c.name;
        EXPECT_EQ(settings->type_force, c.force) << c.name;
        EXPECT_EQ(settings->type_vortex, c.vortex) << c.name;
        EXPECT_EQ(settings->type_containment, c.containment) << c.name;
        EXPECT_EQ(settings->type_exclusion, c.exclusion) << c.name;
    }
}

TEST_F(ParticleContentTest, AppearancesAndTheirAtlases)
{
    struct Case {
        const char* name;
        // The class is passed as a run-time value, which lets one loop load five different
        // settings classes.
        FiClass* c;
        u32 cells;
        u32 texture_width;
        u32 texture_height;
    } cases[] = {
        {"particles/appearance/billboard.fab", FsBillboardSettings::GetStaticClass(), 1, 32, 32},
        {"particles/appearance/streak.fab", FsStreakSettings::GetStaticClass(), 1, 16, 32},
        {"particles/appearance/trail.fab", FsTrailSettings::GetStaticClass(), 16, 64, 64},
        {"particles/appearance/cornflake.fab", FsCornflakeSettings::GetStaticClass(), 4, 32, 32},
        {"particles/appearance/flat_trail.fab", FsFlatTrailSettings::GetStaticClass(), 16, 64, 64},
    };
    for (const Case& c : cases) {
        tOwned<FiObject> settings(LoadSettingsObject(c.name, c.c));
        // A view of the same object through the appearance interface; settings remains the owner
        // and has to outlive it.
        FiAppearanceSettings* appearance = FiAppearanceSettings::From(settings.get());
        ASSERT_NE(appearance, nullptr) << c.name;
        ASSERT_NE(appearance->p_texture_matrix, nullptr) << c.name;
        const FcTextureMatrix& atlas = *appearance->p_texture_matrix;
        EXPECT_EQ(atlas.cells.count, c.cells) << c.name;
        // On failure the message carries the file name the atlas asked for, which tells a wrong
        // name from a missing file.
        ASSERT_NE(atlas.GetTexture(), nullptr) << c.name << ": " << atlas.file_name.GetChars();
        EXPECT_EQ(atlas.GetTexture()->GetWidth(), c.texture_width) << c.name;
        EXPECT_EQ(atlas.GetTexture()->GetHeight(), c.texture_height) << c.name;
    }
    // The shared atlases are also loaded by themselves, without an appearance that refers to them,
    // and must have more than one cell.
    for (const char* name : {"particles/atlases/smoke.fab", "particles/atlases/flakes.fab"}) {
        tOwned<FcTextureMatrix> atlas(
            CastObject<FcTextureMatrix>(LoadSettingsObject(name, FcTextureMatrix::GetStaticClass())));
        ASSERT_NE(atlas, nullptr) << name;
        EXPECT_NE(atlas->GetTexture(), nullptr) << name;
        EXPECT_GT(atlas->cells.count, 1u) << name;
    }
}

TEST_F(ParticleContentTest, TheParticleSceneRuns)
{
    TcDeviceHolder<FiGraphicsDevice> device;
    ASSERT_TRUE(device.Create("FGraphicsDeviceXbox"));
    // The device is published before the scene is loaded and withdrawn after the scene is
    // destroyed, so the scene has an application device for its whole life.
    SetApplicationGraphicsDevice(device.Get());
    FcString error;
    FiSceneNode* scene = LoadSceneFile("scenes/particles.fab", error);
    ASSERT_NE(scene, nullptr) << error.GetChars();
    // The group is looked up by the checksum of its name. The list is read again after the scene
    // is gone, so the pointer has to stay valid beyond the fields that were in it.
    FcParticleFieldList* fountainFields = FcParticleField::FindGroup(CrcOfName("fountain"));
    ASSERT_NE(fountainFields, nullptr);
    EXPECT_EQ(fountainFields->count, 1u);
    // Thirty frames of a thirtieth of a second run one second of the scene.
    for (int frame = 0; frame < 30; ++frame) {
        scene->Update({nullptr, 1.0f / 30.0f});
    }
    u32 emitting = 0;
    u32 drawn = 0;
    // Visits the root's direct children and every item chained on each of them. An emitter placed
    // deeper in the tree would not be counted.
    for (FiSceneNode* node = scene->p_first_child; node != nullptr; node = node->p_next_sibling) {
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            if (FiParticleEmitterItem* emitter = CastObject<FiParticleEmitterItem>(item)) {
                // The two counts differ on purpose. An emitter with no live particles can still
                // have a renderable, which is why two emitters are emitting while three are drawn.
                emitting += emitter->GetEmitter()->live_count != 0 ? 1 : 0;
                drawn += emitter->GetRenderable() != nullptr ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(emitting, 2u) << "the fountain and the snow; the exhaust waits for its controller";
    EXPECT_EQ(drawn, 3u);
    scene->Destroy();
    SetApplicationGraphicsDevice(nullptr);
    // Destroying the scene must also take its field out of the shared group; an entry left there
    // would point at a destroyed field.
    EXPECT_EQ(fountainFields->count, 0u);
}
