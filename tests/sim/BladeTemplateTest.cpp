// The physics model and the blade templates as binary object files: their
// record sizes, round trips, and the generated templates of the content tree.
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FcBinaryObjectReader.h"
#include "core/objectfile/FcBinaryObjectWriter.h"
#include "core/object/fields/FcFieldDescriptor.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/physics/qcPhysicsModel.h"
#include "tests/sim/BladeTestSupport.h"
#include "tests/sim/GeneratedTrackSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the object under its own class and returns a copy of the bytes, since the memory file
// ends with this function.
std::vector<u8> WriteFile(FiObject* object)
{
    FcMemoryOutputFile file;
    EXPECT_TRUE(WriteBinaryObject(&file, object, object->GetClass()));
    return {file.GetData(), file.GetData() + file.GetSize()};
}

// The size word of the top object's record: after the 32-byte header and
// the reference word.
u32 TopRecordSize(const std::vector<u8>& bytes)
{
    // The size word occupies bytes 36 to 39. A shorter file reports 0, which fails the size
    // comparison instead of reading past the end.
    if (bytes.size() < 40) {
        return 0;
    }
    // The word is stored with its lowest byte first. Each byte is widened before shifting, so a
    // high top byte cannot overflow a signed int.
    return u32(bytes[36]) | u32(bytes[37]) << 8 | u32(bytes[38]) << 16 | u32(bytes[39]) << 24;
}

// The cast relies on the reader being given T's own class. The caller owns the result and must
// Destroy it, after checking it for null.
template <typename T>
T* ReadFile(const std::vector<u8>& bytes)
{
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    return static_cast<T*>(ReadBinaryObject(&file, T::GetStaticClass()));
}

// Every registered field of a class, its own and its ancestors', as the
// memory archive writes them: equal bytes, equal fields.
std::vector<u8> RegisteredBytes(const FiObject& object)
{
    // Walks from the object's own class up through its parents, so two objects must be of the same
    // class for their bytes to be comparable. Members that are not registered leave no trace here.
    FcMemoryOutputArchive out;
    for (const FiClass* c = object.GetClass(); c != nullptr; c = c->GetParent()) {
        for (const FcFieldDescriptor* f = c->GetFields(); f != nullptr; f = f->GetNext()) {
            f->Write(&object, out);
        }
    }
    return {out.Data(), out.Data() + out.Size()};
}

}  // namespace

// The sizes include the header. The model is 17 + 98 x 4 + 10 x 1 + 2 x 16 = 451, and the template
// 17 + 6 x 4 + 4 + 8 x 12 = 141. Registering another field changes them.
TEST(BladeFiles, RecordSizesOfThePhysicsModelAndABladeTemplate)
{
    qcPhysicsModel* model = qcPhysicsModel::Create();
    qcBladeSim* blade = qcBladeSim::Create();
    // Each hull point takes 12 bytes, so the template's size depends on having all eight points
    // before it is written.
    blade->UseDefaultHull();
    struct Case {
        const char* what;
        FiObject* object;
        u32 size;
    } cases[] = {
        // Record header 17 bytes; 98 floats, 10 bools and two curves.
        {"physics model", model, 451},
        // Six statistics, then the hull: a count and eight vectors.
        {"blade template", blade, 141},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TopRecordSize(WriteFile(c.object)), c.size) << c.what;
    }
    blade->Destroy();
    model->Destroy();
}

TEST(BladeFiles, APhysicsModelReadsBackAndItsUnregisteredMembersKeepTheirDefaults)
{
    qcPhysicsModel* model = qcPhysicsModel::Create();
    model->engine_thrust = 1234.5f;
    model->line_righting_enabled = true;
    model->high_gear = {1, 2, 3, 4};
    // This member and catchup_enabled are not registered. They get values unlike their defaults,
    // so finding 0.1 and true after reading shows that the file did not carry them.
    model->steer_dead_zone = 0.5f;
    model->catchup_enabled = false;
    qcPhysicsModel* read = ReadFile<qcPhysicsModel>(WriteFile(model));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(RegisteredBytes(*read), RegisteredBytes(*model));
    EXPECT_EQ(read->engine_thrust, 1234.5f);
    EXPECT_TRUE(read->line_righting_enabled);
    EXPECT_EQ(read->high_gear, (FcUnitCurve{1, 2, 3, 4}));
    EXPECT_EQ(read->steer_dead_zone, 0.1f);
    EXPECT_TRUE(read->catchup_enabled);
    read->Destroy();
    model->Destroy();
}

TEST(BladeFiles, ATemplateWithTooFewHullPointsIsCompletedFromTheDefaultHullOnLoading)
{
    ScopedPhysicsModel physics;
    qcBladeSim* source = qcBladeSim::Create();
    source->UseDefaultHull();
    // Copied now because the source is altered and destroyed before the comparison.
    FcVector defaults[8];
    for (u32 i = 0; i < 8; ++i) {
        defaults[i] = source->collision_points[i];
    }
    // Only points 0 to 2 reach the file. Loading must keep those, including the changed point 0,
    // and fill 3 to 7 from the same places in the default hull.
    source->collision_points.count = 3;
    source->collision_points[0] = {-1, -1, -1};
    source->handling_stat = 1.2f;
    const std::vector<u8> bytes = WriteFile(source);
    source->Destroy();

    qcBladeSim* read = ReadFile<qcBladeSim>(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->handling_stat, 1.2f);
    ASSERT_EQ(read->collision_points.count, 8u);
    EXPECT_EQ(read->collision_points[0], (FcVector{-1, -1, -1}));
    for (u32 i = 3; i < 8; ++i) {
        EXPECT_EQ(read->collision_points[i], defaults[i]) << i;
    }
    // The clearance is 1.1 times the depth of the lowest hull point, about 2.238. Raising point 0
    // to y = -1 leaves that depth as it was.
    EXPECT_FLOAT_EQ(read->hover_clearance, 1.1f * 2.0348f);
    read->Destroy();
}

TEST(BladeFiles, TheGeneratedTemplatesHoldTheirStatisticsAndTheDefaultHull)
{
    const char* const names[] = {"radazer", "rodevirez", "vuvoza", "tiger", "blue", "vezavera",
                                 "vedozovoru", "vidiro", "vivez", "verad", "zovozaru", "zavivo"};
    BladePtr reference(qcBladeSim::Create());
    reference->UseDefaultHull();
    // Post-loading prepares the reference as loading prepares the templates, so that the bounds
    // can be compared as well as the points.
    reference->PostLoad();
    for (const char* name : names) {
        const std::string file = std::string("blades/") + name + "/" + name + "_sim.fab";
        const std::vector<u8> bytes = ReadContentFile(file);
        ASSERT_FALSE(bytes.empty()) << "the generated content has no " << file;
        // Checked on the raw bytes because loading completes a short hull: a file with three
        // points would be 81 bytes in size and still pass the point comparison below.
        EXPECT_EQ(TopRecordSize(bytes), 141u) << file;
        qcBladeSim* blade = ReadFile<qcBladeSim>(bytes);
        ASSERT_NE(blade, nullptr) << file;
        ASSERT_EQ(blade->collision_points.count, 8u) << file;
        for (u32 i = 0; i < 8; ++i) {
            EXPECT_EQ(blade->collision_points[i], reference->collision_points[i]) << file;
        }
        // Each statistic may differ from 1 by at most a fifth.
        for (float stat : {blade->speed_stat, blade->armour_stat, blade->weight_stat, blade->thrust_stat,
                           blade->handling_stat, blade->skid_stat}) {
            EXPECT_GE(stat, 0.8f) << file;
            EXPECT_LE(stat, 1.2f) << file;
        }
        EXPECT_EQ(blade->bounds, reference->bounds) << file;
        blade->Destroy();
    }
    // Blade 11 as the catalogue will read it.
    qcBladeSim* zavivo = ReadFile<qcBladeSim>(ReadContentFile("blades/zavivo/zavivo_sim.fab"));
    ASSERT_NE(zavivo, nullptr);
    EXPECT_EQ(zavivo->speed_stat, 1.05f);
    EXPECT_EQ(zavivo->armour_stat, 1.05f);
    EXPECT_EQ(zavivo->handling_stat, 1.05f);
    zavivo->Destroy();
}
