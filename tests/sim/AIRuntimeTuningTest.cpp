// The AI's runtime tuning: the steering function's axes and cell index, its
// averaging, building it from a blade, saving it where it is loaded from and
// loading it back, and steering files that cannot be used.
#include "sim/ai/qcAIRuntimeTuning.h"

#include "core/files/FcFileVolumeList.h"
#include "core/files/FcMemoryOutputFile.h"
#include "core/objectfile/FiRecordFileForm.h"
#include "sim/blade/qcBladeSim.h"
#include "tests/sim/ContentVolumeSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

namespace {

// Instances come from Create() and go back through Destroy(), so the smart pointer calls that
// instead of delete. A failed ASSERT returns from the test at once, and the tuning is still
// released.
struct TuningDeleter {
    void operator()(qcAIRuntimeTuning* tuning) const { tuning->Destroy(); }
};
using TuningPtr = std::unique_ptr<qcAIRuntimeTuning, TuningDeleter>;

// The process-wide flag as a test found it.
class ScopedSteeringFlag {
public:
    // The constructor reads the flag and the destructor writes it back, so a test that changes it
    // does not affect the ones run after it in the same process, even when an ASSERT ends it
    // early.
    ScopedSteeringFlag() : m_saved(qcAIRuntimeTuning::IsSteeringFunctionReady()) {}
    ~ScopedSteeringFlag() { qcAIRuntimeTuning::SetSteeringFunctionReady(m_saved); }

private:
    bool m_saved;
};

// ComputeIndex takes no arguments: it reads the inputs through the pointers held by the axes,
// which point at these four fields. The helper therefore leaves the tuning's inputs changed.
u32 IndexOf(qcAIRuntimeTuning& tuning, float forward, float lateral, float steer, float throttle)
{
    tuning.forward_speed = forward;
    tuning.lateral_speed = lateral;
    tuning.working_controls.steer.value = steer;
    tuning.throttle_or_minus_brake = throttle;
    return tuning.steering_function.ComputeIndex();
}

// Compares with exact equality, so a cell that is not a number fails even against itself. The
// counts are compared first so that b is not read past its end. A failed ASSERT leaves only this
// helper; the calling test goes on.
void ExpectSameCells(const qcAIResponseFunction& a, const qcAIResponseFunction& b)
{
    ASSERT_EQ(a.data.count, b.data.count);
    for (u32 i = 0; i < a.data.count; ++i) {
        ASSERT_EQ(a.data[i].x, b.data[i].x) << i;
        ASSERT_EQ(a.data[i].y, b.data[i].y) << i;
        ASSERT_EQ(a.data[i].z, b.data[i].z) << i;
    }
}

} // namespace

TEST(AIRuntimeTuning, TheSteeringFunctionHasFourAxesAnd2541ZeroCells)
{
    TuningPtr tuning(qcAIRuntimeTuning::Create());
    const qcAIResponseFunction& f = tuning->steering_function;
    // An axis of n divisions has n + 1 steps, and its multiplier is the product of the step counts
    // before it: 11, then 11 * 7 = 77, then 77 * 3 = 231. The last axis has 11 steps, which gives
    // 231 * 11 = 2541 cells. The delta is the range over the divisions, such as (400 - 100) / 10 =
    // 30.
    struct Axis {
        float min, max;
        u32 divisions;
        float delta;
        u32 multiplier;
        const float* input;
    } axes[] = {
        {100, 400, 10, 30, 1, &tuning->forward_speed},
        {-150, 150, 6, 50, 11, &tuning->lateral_speed},
        {-1, 1, 2, 1, 77, &tuning->working_controls.steer.value},
        {-1, 1, 10, 0.2f, 231, &tuning->throttle_or_minus_brake},
    };
    // Asserted, not just expected, because the loop below indexes four axes.
    ASSERT_EQ(f.independent_variables.count, 4u);
    for (u32 i = 0; i < 4; ++i) {
        const auto& axis = f.independent_variables[i];
        EXPECT_EQ(axis.min, axes[i].min) << i;
        EXPECT_EQ(axis.max, axes[i].max) << i;
        EXPECT_EQ(axis.divisions, axes[i].divisions) << i;
        EXPECT_EQ(axis.delta, axes[i].delta) << i;
        EXPECT_EQ(axis.index_multiplier, axes[i].multiplier) << i;
        // Compares addresses, not values: each axis must read the field of this very instance.
        EXPECT_EQ(axis.input, axes[i].input) << i;
    }
    ASSERT_EQ(f.data.count, 2541u);
    ASSERT_EQ(f.data.count, qcAIRuntimeTuning::kSteeringCells);
    for (const FcVector& cell : f.data) {
        ASSERT_EQ(cell, (FcVector{}));
    }
    EXPECT_EQ(tuning->build_count, 0u);
    EXPECT_EQ(tuning->catchup_lap_times.count, 0u);
}

// Each input becomes (value - min) / delta, rounded and held within the axis. Forward 114.9 gives
// 14.9 / 30, just under a half, so step 0; 115 gives exactly a half and goes up to step 1. The row
// with lateral, steer and throttle at 0 lands on the middle steps 3, 1 and 5, so on cell 33 + 77 +
// 1155 = 1265.
TEST(AIRuntimeTuning, TheCellIndexRoundsEachInputToItsNearestStep)
{
    TuningPtr tuning(qcAIRuntimeTuning::Create());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float forward, lateral, steer, throttle;
        u32 index;
    } cases[] = {
        {114.9f, -150, -1, -1, 0},
        {115.0f, -150, -1, -1, 1},
        {50.0f, -150, -1, -1, 0},    // below the axis: its first step
        {900.0f, -150, -1, -1, 10},  // above it: its last
        {400, 150, 1, 1, 10 + 6 * 11 + 2 * 77 + 10 * 231},
        {400, 150, 1, 1, 2540},
        {100, 0, 0, 0, 3 * 11 + 1 * 77 + 5 * 231},
        {nan, nan, nan, nan, 0},     // no number: the first step of each
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IndexOf(*tuning, c.forward, c.lateral, c.steer, c.throttle), c.index)
            << c.forward << " " << c.lateral << " " << c.steer << " " << c.throttle;
    }
    // A table without axes has one cell, index 0.
    qcAIResponseFunction empty;
    // With no axes the product of step counts is the empty product, 1.
    EXPECT_TRUE(empty.Setup(nullptr, 0));
    EXPECT_EQ(empty.ComputeIndex(), 0u);
    EXPECT_EQ(empty.data.count, 1u);
}

TEST(AIRuntimeTuning, ThePairedSteeringLookupGivesEachSingleLookupsCell)
{
    TuningPtr tuning(qcAIRuntimeTuning::Create());
    FcArray<FcVector>& cells = tuning->steering_function.data;
    // Each cell holds its own index in x, so a looked-up vector tells which cell it came from. A
    // float holds whole numbers of this size exactly.
    for (u32 i = 0; i < cells.count; ++i) {
        cells[i] = {static_cast<float>(i), 0.0f, 0.0f};
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float forward, lateral, a, b, pedal;
    } cases[] = {
        {250, 20, -1, 1, 0.4f},
        {900, -500, 1, -1, -0.7f},  // beyond the axes: their last and first steps
        {nan, 0, nan, 0.5f, nan},
    };
    // The two single lookups give the reference. In the first case forward 250 is step 5, lateral
    // 20 is step 3 and the pedal 0.4 is step 7, so steer -1 finds cell 5 + 33 + 1617 = 1655 and
    // steer 1, two steps on, cell 1809.
    for (const Case& c : cases) {
        const FcVector a = tuning->LookupSteering(c.forward, c.lateral, c.a, c.pedal);
        const FcVector b = tuning->LookupSteering(c.forward, c.lateral, c.b, c.pedal);
        // Copied before the next lookups overwrite the control; it is what the paired call has to
        // leave behind.
        const FsInputControlState steer = tuning->working_controls.steer;
        // These two lookups move the speeds and the pedal away from the case's values and leave
        // the steer at a, the value it had just before the single lookup of b. The pair must then
        // set every input itself, and its change of steer starts from the same place.
        tuning->LookupSteering(0, 0, 0, 0);
        tuning->LookupSteering(0, 0, c.a, 0);
        FcVector pairA;
        FcVector pairB;
        tuning->LookupSteeringPair(c.forward, c.lateral, c.a, c.b, c.pedal, pairA, pairB);
        EXPECT_EQ(pairA, a) << c.forward;
        EXPECT_EQ(pairB, b) << c.forward;
        // The inputs as the second single lookup left them.
        EXPECT_EQ(tuning->working_controls.steer.value, steer.value);
        EXPECT_EQ(tuning->working_controls.steer.changed, steer.changed);
        EXPECT_EQ(tuning->working_controls.steer.pressed, steer.pressed);
        // Works the index out again from the raw inputs, so the single lookups used as the
        // reference are themselves checked.
        EXPECT_EQ(IndexOf(*tuning, c.forward, c.lateral, c.b, c.pedal), static_cast<u32>(b.x));
    }
}

TEST(AIRuntimeTuning, NormalisingAveragesTheAccumulatedPasses)
{
    TuningPtr tuning(qcAIRuntimeTuning::Create());
    struct Case {
        u32 count;
        // The factor expected on every cell: one over the number of passes. With a count of 0
        // there is nothing to divide by and the cells must stay as they are.
        float scale;
    } cases[] = {{0, 1.0f}, {1, 1.0f}, {3, 1.0f / 3.0f}};
    for (const Case& c : cases) {
        // Filled again for each case, since normalising changes the cells in place.
        for (u32 i = 0; i < tuning->steering_function.data.count; ++i) {
            tuning->steering_function.data[i] = {3.0f, -6.0f, static_cast<float>(i)};
        }
        tuning->build_count = c.count;
        tuning->NormaliseSteeringFunction();
        // The average counts as a single pass afterwards, whatever the count was, including 0.
        EXPECT_EQ(tuning->build_count, 1u) << c.count;
        // A stride of 97 samples 27 cells, from 0 to 2522. As z differs from cell to cell, a cell
        // scaled from the wrong neighbour would show.
        for (u32 i = 0; i < tuning->steering_function.data.count; i += 97) {
            const FcVector& cell = tuning->steering_function.data[i];
            EXPECT_FLOAT_EQ(cell.x, 3.0f * c.scale) << c.count;
            EXPECT_FLOAT_EQ(cell.y, -6.0f * c.scale) << c.count;
            EXPECT_FLOAT_EQ(cell.z, static_cast<float>(i) * c.scale) << c.count;
        }
    }
}

TEST(AIRuntimeTuning, ATableBuiltAndSavedLoadsBackCellForCellFromTheAIFolder)
{
    // Declared first, so it is destroyed last and restores the flag after everything else in the
    // test has gone.
    ScopedSteeringFlag flag;
    ScratchFolder folder("steering");
    ScopedContentVolume volume(folder.Path());
    ASSERT_TRUE(volume.Mounted());
    volume.AllowWriting();

    struct BladeDeleter {
        void operator()(qcBladeSim* blade) const { blade->Destroy(); }
    };
    std::unique_ptr<qcBladeSim, BladeDeleter> owned(qcBladeSim::Create());
    qcBladeSim* blade = owned.get();
    blade->PostLoad();
    blade->orientation = {1, 0, 0, 0};
    TuningPtr built(qcAIRuntimeTuning::Create());
    // Nothing has been saved yet, so this load must fail. It shows that the later successful load
    // reads what the build wrote.
    EXPECT_FALSE(built->LoadSteeringFunction());
    // Cleared because the flag is shared by the process: if it were already set, preparing would
    // return without building or saving.
    qcAIRuntimeTuning::SetSteeringFunctionReady(false);
    built->PrepareSteeringFunction(*blade);
    EXPECT_TRUE(qcAIRuntimeTuning::IsSteeringFunctionReady());
    EXPECT_EQ(built->build_count, 1u);
    // Forward speed alone carries the blade forward: cells differ and are
    // numbers.
    const qcAIResponseFunction& table = built->steering_function;
    // An untouched table of zeros would pass the finite check below; this comparison is what shows
    // that cells were really filled.
    EXPECT_GT(built->LookupSteering(400, 0, 0, 1).z, built->LookupSteering(100, 0, 0, 1).z);
    for (const FcVector& cell : table.data) {
        ASSERT_TRUE(std::isfinite(cell.x) && std::isfinite(cell.y) && std::isfinite(cell.z));
    }

    // Saved where it is looked for, not beside it.
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/ai/steering_function.fab"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/steering_function.fab"));

    TuningPtr loaded(qcAIRuntimeTuning::Create());
    // Asserted because a table that failed to load would make the cell comparison meaningless.
    ASSERT_TRUE(loaded->LoadSteeringFunction());
    ExpectSameCells(loaded->steering_function, table);
    // The inputs stay bound to the loading instance.
    EXPECT_EQ(loaded->steering_function.independent_variables[0].input, &loaded->forward_speed);
    // The steer axis is the one bound to a member inside another structure, so it is checked
    // beside the plain field.
    EXPECT_EQ(loaded->steering_function.independent_variables[2].input, &loaded->working_controls.steer.value);

    // Once ready, a driver neither loads nor builds again.
    const u32 passes = built->build_count;
    built->PrepareSteeringFunction(*blade);
    EXPECT_EQ(built->build_count, passes);
}

TEST(AIRuntimeTuning, ASteeringFileThatDoesNotMatchIsRefusedAndLeavesTheTable)
{
    ScratchFolder folder("steering-bad");
    // The record as the file holds it; with shortCells the cell count claims
    // the full table while only a few cells follow.
    struct Holder : FiRecordFileForm {
        // Borrowed, not owned: the function must outlive the write.
        const qcAIResponseFunction* f = nullptr;
        bool shortCells = false;
        // Left empty because the holder is only ever written.
        void Read(FiInputArchive&) override {}
        void Write(FiOutputArchive& a) const override
        {
            a.FieldName("steering_function");
            if (!shortCells) {
                f->Write(a);
                return;
            }
            // Repeats by hand the layout of a whole function, so that everything up to the cells
            // is well formed and only the end of the data is missing.
            a.BeginBlock("qcAIResponseFunction");
            f->independent_variables.Write(a);
            a.BeginBlock("FcArray");
            a.Nat32(f->data.count);
            // The count above says 2541, yet ten cells follow. The write is qualified with ::
            // because the member Write hides the free function of that name.
            for (u32 i = 0; i < 10; ++i) {
                ::Write(a, f->data[i]);
            }
            a.EndBlock();
            a.EndBlock();
        }
    };
    // An ASSERT needs a function returning void, and inside the lambda it leaves the lambda only,
    // not the test.
    auto writeTable = [&](const qcAIResponseFunction& function, bool shortCells) {
        Holder holder;
        holder.f = &function;
        holder.shortCells = shortCells;
        FcMemoryOutputFile bytes;
        ASSERT_TRUE(WriteBinaryRecord(&bytes, holder));
        folder.Write("ai/steering_function.fab", bytes.GetData(), bytes.GetSize());
    };
    ScopedContentVolume volume(folder.Path());
    ASSERT_TRUE(volume.Mounted());

    TuningPtr reference(qcAIRuntimeTuning::Create());
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, which lets them convert to this plain function
        // pointer.
        void (*change)(qcAIResponseFunction&);
        bool shortCells;
    } cases[] = {
        {"three axes", [](qcAIResponseFunction& f) { f.independent_variables.count = 3; f.data.count = 231; }, false},
        {"a cell short", [](qcAIResponseFunction& f) { f.data.count -= 1; }, false},
        {"another axis", [](qcAIResponseFunction& f) { f.independent_variables[1].max = 200.0f; }, false},
        {"zero step", [](qcAIResponseFunction& f) { f.independent_variables[0].delta = 0.0f; }, false},
        {"cells missing", [](qcAIResponseFunction&) {}, true},
    };
    // The rows fail in different ways. Three axes with 231 cells (11 * 7 * 3) agree with each
    // other but not with the expected table; a cell short breaks the count alone; the changed
    // maximum and the zero step keep the right count, so only comparing the axes finds them.
    for (const Case& c : cases) {
        // Every case starts from the untouched table, so the changes do not add up.
        qcAIResponseFunction changed = reference->steering_function;
        c.change(changed);
        writeTable(changed, c.shortCells);
        TuningPtr tuning(qcAIRuntimeTuning::Create());
        // A marker in a table otherwise zero. The files hold zero in cell 7, and even the
        // shortened one reaches that far, so a load that wrote into the table before refusing the
        // file would wipe it.
        tuning->steering_function.data[7] = {1, 2, 3};
        testing::internal::CaptureStderr();
        // An EXPECT goes on after a failure, so the capture started above is always ended by the
        // call below.
        EXPECT_FALSE(tuning->LoadSteeringFunction()) << c.what;
        const std::string warning = testing::internal::GetCapturedStderr();
        EXPECT_NE(warning.find("ai/steering_function.fab"), std::string::npos) << c.what << ": " << warning;
        ASSERT_EQ(tuning->steering_function.data.count, 2541u) << c.what;
        EXPECT_EQ(tuning->steering_function.data[7], (FcVector{1, 2, 3})) << c.what;
        // A lookup must still work after the refusal, through axes and cells that belong together.
        EXPECT_EQ(tuning->steering_function.Lookup(), tuning->steering_function.data[tuning->steering_function.ComputeIndex()]);
    }
}

TEST(AIRuntimeTuning, TheCatchupRecordingDrivesThreeLapsAtEachFactor)
{
    TuningPtr tuning(qcAIRuntimeTuning::Create());
    // Held as a raw pointer and destroyed at the end; the test uses only EXPECT, so no early
    // return skips that.
    qcBladeSim* blade = qcBladeSim::Create();
    // Off unless switched on: nothing changes.
    tuning->UpdateRecording(*blade, 0.1f);
    EXPECT_EQ(blade->ai_flags, 0u);

    // Two entries, matching the two factors the steps below go through, 0.7 and 0.8.
    tuning->catchup_lap_times.Add(0.0f);
    tuning->catchup_lap_times.Add(0.0f);
    tuning->current_track_name = "../escape";  // not a track name: nothing is written
    tuning->SetCatchupRecording(true);
    struct Step {
        u32 laps;
        float factor;
        bool recording;
    } steps[] = {{0, 1.0f, true}, {1, 1.0f, true}, {2, 0.7f, true}, {3, 0.7f, true},
                 {4, 0.7f, true}, {5, 0.8f, true}, {7, 0.8f, true}, {8, 0.8f, false}};
    // The steps build on each other, so their order matters. Laps 0 and 1 run at factor 1, laps 2
    // to 4 at 0.7 and laps 5 to 7 at 0.8. At lap 8 = 2 + 2 * 3 the recording ends, while the last
    // factor and the AI's hold on the blade remain.
    for (const Step& s : steps) {
        blade->laps = s.laps;
        tuning->UpdateRecording(*blade, 0.1f);
        EXPECT_NE(blade->ai_flags & qcBladeSim::kAIDrives, 0u);
        EXPECT_FLOAT_EQ(blade->catchup_factor, s.factor) << s.laps;
        EXPECT_EQ(tuning->IsRecordingCatchup(), s.recording) << s.laps;
    }
    blade->Destroy();
}
