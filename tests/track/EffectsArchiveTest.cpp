/*
 * Checks who owns the scenes and settings of the global effects archive, mostly by counting live
 * scene nodes before and after a step. A test fills an archive's arrays directly or loads one from
 * a file, makes it current and takes entries through per-kind counters. A taken entry belongs to
 * the taker and Unload destroys the rest, so the tests destroy by hand what they took. Further
 * tests cover the file path: Load replaces the current archive and restarts the counters, and Read
 * refuses a file in which entries share an object.
 */
#include "tests/sim/ContentVolumeSupport.h"

#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "graphics/particles/FsEmitterSettings.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/qcEffectsArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// The count covers the whole class, not one archive, so tests compare it with a value taken before
// the step they check.
u32 LiveNodes()
{
    return FcSceneNode::GetStaticClass()->GetLiveInstances();
}

// Expects an empty array: the capacity is set to n in total, and the items are then written at
// count without a further check.
template <typename A>
void Fill(A& array, u32 n)
{
    array.SetCapacity(n);
    for (u32 i = 0; i < n; ++i) {
        array.items[array.count++] = FcSceneNode::Create();
    }
}

// The archive is global: each test starts and ends without one.
class EffectsArchive : public ::testing::Test {
protected:
    void SetUp() override { qcEffectsArchive::SetCurrent(nullptr); }
    void TearDown() override { qcEffectsArchive::Unload(); }
};

} // namespace

TEST_F(EffectsArchive, EntriesAreHandedOutOnceInArrayOrder)
{
    EXPECT_EQ(qcEffectsArchive::TakeNext(qcEffectsArchive::kForceFields), nullptr);  // no archive

    qcEffectsArchive* archive = qcEffectsArchive::Create();
    Fill(archive->force_fields, 3);
    Fill(archive->water_scenes, 1);
    qcEffectsArchive::SetCurrent(archive);
    // Eight blades, one force field each: the first three get the entries.
    std::vector<FiObject*> taken;
    for (u32 blade = 0; blade < 8; ++blade) {
        taken.push_back(qcEffectsArchive::TakeNext(qcEffectsArchive::kForceFields));
    }
    for (u32 blade = 0; blade < 8; ++blade) {
        // Taking an entry leaves its pointer in the array and only moves the counter on, which is
        // why the array can still be compared here. Blades 3 to 7 get null, and these failed takes
        // don't raise the counter, so it stays at 3.
        EXPECT_EQ(taken[blade], blade < 3 ? archive->force_fields.items[blade] : nullptr) << blade;
    }
    EXPECT_EQ(qcEffectsArchive::GetCounter(qcEffectsArchive::kForceFields), 3u);
    // Other kinds keep their own counters.
    FiObject* water = qcEffectsArchive::TakeNext(qcEffectsArchive::kWaterScenes);
    EXPECT_EQ(water, archive->water_scenes.items[0]);
    EXPECT_EQ(qcEffectsArchive::TakeNext(qcEffectsArchive::kWaterScenes), nullptr);
    EXPECT_EQ(qcEffectsArchive::TakeNext(qcEffectsArchive::kExplosionScenes), nullptr);
    qcEffectsArchive::Unload();
    EXPECT_EQ(qcEffectsArchive::GetCurrent(), nullptr);
    EXPECT_EQ(qcEffectsArchive::GetCounter(qcEffectsArchive::kForceFields), 3u);  // until the next load
    // The taken entries outlive the archive, so whoever took them must destroy them.
    for (u32 i = 0; i < 3; ++i) {
        taken[i]->Destroy();
    }
    water->Destroy();
}

TEST_F(EffectsArchive, DestroyingFreesOnlyTheUntakenEntries)
{
    const u32 before = LiveNodes();
    qcEffectsArchive* archive = qcEffectsArchive::Create();
    Fill(archive->water_scenes, 5);
    archive->p_blade_explosion_flare = FcSceneNode::Create();
    qcEffectsArchive::SetCurrent(archive);
    FiObject* first = qcEffectsArchive::TakeNext(qcEffectsArchive::kWaterScenes);
    FiObject* second = qcEffectsArchive::TakeNext(qcEffectsArchive::kWaterScenes);
    // Taking creates and destroys nothing: 5 scenes and the flare are still 6 nodes.
    EXPECT_EQ(LiveNodes(), before + 6);
    qcEffectsArchive::Unload();
    // Entries 2, 3, 4 and the flare went; the two taken ones live on.
    EXPECT_EQ(LiveNodes(), before + 2);
    first->Destroy();
    second->Destroy();
    EXPECT_EQ(LiveNodes(), before);

    // A flare taken by a blade proxy is no longer the archive's.
    archive = qcEffectsArchive::Create();
    archive->p_blade_explosion_flare = FcSceneNode::Create();
    qcEffectsArchive::SetCurrent(archive);
    FiSceneNode* flare = qcEffectsArchive::TakeBladeExplosionFlare();
    ASSERT_NE(flare, nullptr);
    // There is one flare, not an array of them, so a second take gets null.
    EXPECT_EQ(qcEffectsArchive::TakeBladeExplosionFlare(), nullptr);
    qcEffectsArchive::Unload();
    EXPECT_EQ(LiveNodes(), before + 1);
    flare->Destroy();
}

// Five references name just two nodes here, and the child would also go with its parent. Unload
// has to bring that down to one destruction per node, so the count must fall by exactly 2.
TEST_F(EffectsArchive, AnEntryNamedTwiceOrInsideAnotherIsDestroyedOnce)
{
    const u32 before = LiveNodes();
    qcEffectsArchive* archive = qcEffectsArchive::Create();
    FcSceneNode* parent = FcSceneNode::Create();
    FcSceneNode* child = FcSceneNode::Create();
    FiSceneNode::AddChild(parent, child);
    archive->debris_proxy_scenes.SetCapacity(4);
    archive->debris_proxy_scenes.items[archive->debris_proxy_scenes.count++] = parent;
    archive->debris_proxy_scenes.items[archive->debris_proxy_scenes.count++] = child;
    archive->debris_proxy_scenes.items[archive->debris_proxy_scenes.count++] = parent;
    archive->force_fields.SetCapacity(1);
    archive->force_fields.items[archive->force_fields.count++] = child;
    archive->p_blade_explosion_flare = parent;
    qcEffectsArchive::SetCurrent(archive);
    qcEffectsArchive::Unload();
    EXPECT_EQ(LiveNodes(), before);
}

// The clone lists the same nodes without owning them; were it to destroy them, the original would
// be left with dangling pointers.
TEST_F(EffectsArchive, ACopyOwnsNothing)
{
    const u32 before = LiveNodes();
    qcEffectsArchive* archive = qcEffectsArchive::Create();
    Fill(archive->explosion_scenes, 2);
    auto* copy = static_cast<qcEffectsArchive*>(archive->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->explosion_scenes.count, 2u);
    EXPECT_EQ(copy->explosion_scenes.items[1], archive->explosion_scenes.items[1]);
    copy->Destroy();
    EXPECT_EQ(LiveNodes(), before + 2);
    archive->Destroy();  // never current: it destroys every entry
    EXPECT_EQ(LiveNodes(), before);
}

TEST_F(EffectsArchive, LoadReadsTheFileAndRestartsTheCounters)
{
    ScratchFolder folder("effects-archive");
    // Declared after the folder, so the volume is released before the folder it reads from.
    ScopedContentVolume volume(folder.Path());
    // No file: no archive, the counters stay 0.
    qcEffectsArchive::Load();
    EXPECT_EQ(qcEffectsArchive::GetCurrent(), nullptr);
    EXPECT_EQ(qcEffectsArchive::GetCounter(qcEffectsArchive::kWaterScenes), 0u);

    qcEffectsArchive* written = qcEffectsArchive::Create();
    Fill(written->water_scenes, 3);
    Fill(written->force_fields, 1);
    written->visor_water_settings.SetCapacity(1);
    written->visor_water_settings.items[written->visor_water_settings.count++] = FsEmitterSettings::Create();
    FcMemoryOutputFile file;
    ASSERT_TRUE(WriteBinaryObject(&file, written, qcEffectsArchive::GetStaticClass()));
    folder.Write(qcEffectsArchive::kFileName, file.GetData(), file.GetSize());
    // Destroyed before the count is taken, so the nodes counted after Load are those the file
    // brought in.
    written->Destroy();

    const u32 before = LiveNodes();
    qcEffectsArchive::Load();
    qcEffectsArchive* first = qcEffectsArchive::GetCurrent();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->water_scenes.count, 3u);
    EXPECT_EQ(first->force_fields.count, 1u);
    ASSERT_EQ(first->visor_water_settings.count, 1u);
    EXPECT_NE(CastObject<FsEmitterSettings>(first->visor_water_settings.items[0]), nullptr);
    // Three water scenes and one force field; the visor settings are not scene nodes and don't
    // count.
    EXPECT_EQ(LiveNodes(), before + 4);
    FiObject* taken = qcEffectsArchive::TakeNext(qcEffectsArchive::kWaterScenes);
    EXPECT_EQ(qcEffectsArchive::GetCounter(qcEffectsArchive::kWaterScenes), 1u);

    // Again: the first archive's untaken entries go, the counters restart.
    qcEffectsArchive::Load();
    EXPECT_EQ(qcEffectsArchive::GetCounter(qcEffectsArchive::kWaterScenes), 0u);
    // One taken node is left from the first load, plus 4 from the second.
    EXPECT_EQ(LiveNodes(), before + 1 + 4);
    taken->Destroy();
}

TEST_F(EffectsArchive, ReadRefusesEntriesThatShareObjects)
{
    struct Case {
        const char* what;
        void (*build)(qcEffectsArchive&);
        bool accepted;
    };
    const Case cases[] = {
        {"distinct", [](qcEffectsArchive& a) { Fill(a.explosion_scenes, 2); }, true},
        {"named twice",
         [](qcEffectsArchive& a) {
             Fill(a.explosion_scenes, 1);
             a.force_fields.SetCapacity(1);
             a.force_fields.items[a.force_fields.count++] = a.explosion_scenes.items[0];
         },
         false},
        {"inside another",
         [](qcEffectsArchive& a) {
             Fill(a.water_scenes, 1);
             FcSceneNode* child = FcSceneNode::Create();
             FiSceneNode::AddChild(a.water_scenes.items[0], child);
             a.p_blade_explosion_flare = child;
         },
         false},
        // The reader itself leaves a reference of the wrong class empty.
        {"settings that are a scene",
         [](qcEffectsArchive& a) {
             a.visor_water_settings.SetCapacity(1);
             a.visor_water_settings.items[a.visor_water_settings.count++] =
                 reinterpret_cast<FsEmitterSettings*>(FcSceneNode::Create());
         },
         true},
    };
    for (const Case& c : cases) {
        qcEffectsArchive* written = qcEffectsArchive::Create();
        c.build(*written);
        FcMemoryOutputFile file;
        // Writing succeeds even when entries are shared: refusing them is up to Read, so such a
        // file has to exist first.
        const bool wrote = WriteBinaryObject(&file, written, qcEffectsArchive::GetStaticClass());
        // What was built is let go of by hand: the archive would destroy a
        // shared entry twice only if the read accepted it.
        written->blade_effect_scenes.count = written->debris_proxy_scenes.count = 0;
        // Collects each built scene once. An entry already listed or with a parent is skipped,
        // since destroying the first mention or the parent covers it. In the case named twice, the
        // force field is the explosion scene, so one root remains.
        std::vector<FiObject*> roots;
        for (auto* array : {&written->explosion_scenes, &written->water_scenes, &written->force_fields}) {
            for (u32 i = 0; i < array->count; ++i) {
                if (std::find(roots.begin(), roots.end(), array->items[i]) == roots.end() &&
                    array->items[i]->p_parent == nullptr) {
                    roots.push_back(array->items[i]);
                }
            }
            // With the counts at 0 the archive has nothing left to destroy, so the roots can be
            // destroyed below without a second release.
            array->count = 0;
        }
        for (u32 i = 0; i < written->visor_water_settings.count; ++i) {
            roots.push_back(reinterpret_cast<FiObject*>(written->visor_water_settings.items[i]));
        }
        written->visor_water_settings.count = 0;
        written->p_blade_explosion_flare = nullptr;
        written->Destroy();
        for (FiObject* root : roots) {
            root->Destroy();
        }
        // Asserted after the clean-up, so a failed write doesn't leave the built nodes behind.
        ASSERT_TRUE(wrote) << c.what;

        const u32 before = LiveNodes();
        FcMemoryInputFile in(file.GetData(), file.GetSize());
        FcString error;
        qcEffectsArchive* read = qcEffectsArchive::Read(&in, "case.fab", error);
        EXPECT_EQ(read != nullptr, c.accepted) << c.what << ": " << error.GetChars();
        if (read != nullptr) {
            read->Destroy();
        } else {
            EXPECT_FALSE(error.IsEmpty()) << c.what;
        }
        // Holds for refusals too: nodes that Read made before it came upon the shared entry must
        // be gone again.
        EXPECT_EQ(LiveNodes(), before) << c.what;
    }
}

TEST_F(EffectsArchive, TheGeneratedArchiveHoldsEveryKindForARaceOfEight)
{
    ScopedContentVolume content(GeneratedContentFolder());
    qcEffectsArchive::Load();
    const qcEffectsArchive* archive = qcEffectsArchive::GetCurrent();
    ASSERT_NE(archive, nullptr);
    struct Count {
        qcEffectsArchive::eKind kind;
        u32 count;
    };
    const Count counts[] = {
        {qcEffectsArchive::kBladeEffectScenes, 8}, {qcEffectsArchive::kWaterScenes, 8},
        {qcEffectsArchive::kMiniBladeExplosionScenes, 8}, {qcEffectsArchive::kExplosionScenes, 3},
        {qcEffectsArchive::kDebrisProxyScenes, 12},
        // With the archive current a blade without an entry would have no
        // flash, a view its settings only from their own file.
        {qcEffectsArchive::kForceFields, 8}, {qcEffectsArchive::kVisorWaterSettings, 4},
    };
    // The counts are tied to a race of eight blades; if the generated content held fewer of a
    // kind, later takers of that kind would get null.
    for (const Count& c : counts) {
        EXPECT_EQ(archive->GetCount(c.kind), c.count) << c.kind;
    }
    EXPECT_NE(archive->p_blade_explosion_flare, nullptr);
}
