// The AI data of the generated content: every track's driving lines over the
// whole lap, the steering table, and each AI file through the object-file
// tool to its other form and back, and through its loader and writer.
#include "core/files/FcMemoryInputFile.h"
#include "core/files/FcMemoryOutputFile.h"
#include "sim/ai/TrackDistanceScale.h"
#include "sim/ai/qcAICatchup.h"
#include "sim/ai/qcAIPack.h"
#include "sim/ai/qcAIDrivingLine.h"
#include "sim/ai/qcAIRuntimeTuning.h"
#include "sim/blade/qcBladeSim.h"
#include "sim/catalogue/qcBladeCatalogue.h"
#include "sim/physics/qcPhysicsModel.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "tests/sim/GeneratedTrackSupport.h"
#include "tests/support/CommandRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct sTrack {
    const char* name;
    float halfWidth;       // of the widest floor, world units
    float widestPackGap;   // the catch-up's largest distance between packs
};
// The ridgeway's catch-up holds its packs together; the others keep the
// default chain, its rear pack 300 units back.
const sTrack kTracks[] = {{"oval", 10.0f, 300.0f}, {"strip", 10.0f, 300.0f}, {"ridgeway", 26.0f, 0.0f}};
// The AI's target speed from a radius is held to this range.
constexpr float kLowestTarget = 44.0f;
constexpr float kHighestTarget = 888.889f;

std::string ReadHost(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

tCommandOutcome Objfile(const std::string& arguments)
{
    return RunCommand(std::string(QV_BINARY_DIR) + "/bin/objfile " + arguments + " 2>&1");
}

} // namespace

TEST(AIContent, EveryTracksLinesSampleFiniteValuesOverTheWholeLap)
{
    ScopedContentVolume content(GeneratedContentFolder());
    ASSERT_TRUE(content.Mounted());
    qcBladeCatalogue catalogue;
    catalogue.LoadBladeSimTemplates();
    float lightest = 1e9f;
    float heaviest = 0.0f;
    for (u32 blade = 0; blade < qcBladeCatalogue::kBladeCount; ++blade) {
        const qcBladeSim* t = catalogue.GetTemplate(blade);
        ASSERT_NE(t, nullptr) << blade;
        const float mass = qcBladeSim::kBaseMass * t->weight_stat;
        lightest = std::fmin(lightest, mass);
        heaviest = std::fmax(heaviest, mass);
    }
    ASSERT_NE(PhysicsModel, nullptr);
    const float constant = PhysicsModel->ai_ideal_centripedal_constant;

    for (const sTrack& t : kTracks) {
        const char* name = t.name;
        LoadedDemoTrack demo;
        demo.Load(name);
        ASSERT_NE(demo.Track(), nullptr) << demo.Error();
        const qcServerTrack* server = demo.ServerTrack();
        ASSERT_NE(server, nullptr) << name;
        ASSERT_GE(server->best_lines.count, 2u) << name;
        const float lap = demo.Track()->ai_track_length;
        const float halfWidth = t.halfWidth * TrackDistanceScale;
        for (u32 l = 0; l < server->best_lines.count; ++l) {
            const qcAIDrivingLine* line = server->best_lines[l];
            EXPECT_TRUE(std::isfinite(line->lap_time) && line->lap_time > 0.0f) << name << " line " << l;
            float smallest = 1e9f;
            float largest = 0.0f;
            const u32 samples = 4000;
            for (u32 i = 0; i <= samples; ++i) {
                const float d = lap * static_cast<float>(i) / samples;
                float offsets[2];
                float radius;
                line->Sample(d, offsets, radius);
                ASSERT_TRUE(std::isfinite(offsets[0]) && std::isfinite(offsets[1]) && std::isfinite(radius))
                    << name << " line " << l << " at " << d;
                ASSERT_LE(std::fabs(offsets[0]), halfWidth) << name << " line " << l << " at " << d;
                smallest = std::fmin(smallest, radius);
                largest = std::fmax(largest, radius);
            }
            // The target speed from the radius stays inside the clamps for
            // every blade.
            EXPECT_GE(std::sqrt(constant * smallest / heaviest), kLowestTarget) << name << " line " << l;
            EXPECT_LE(std::sqrt(constant * largest / lightest), kHighestTarget) << name << " line " << l;
            // The lap closes: the end of the lap samples the start.
            float start[2];
            float end[2];
            float r0;
            float r1;
            line->Sample(0.0f, start, r0);
            line->Sample(lap - 1e-3f, end, r1);
            EXPECT_NEAR(start[0], end[0], 1e-3f) << name;
        }
        // The racing line uses the room it has; the second line keeps within
        // half of it.
        float widest[2] = {0.0f, 0.0f};
        for (u32 l = 0; l < 2; ++l) {
            for (const FcEnvelope::sKeyframe& key : server->best_lines[l]->telemetry.x_or_pitch.keyframes) {
                widest[l] = std::fmax(widest[l], std::fabs(key.value));
            }
        }
        EXPECT_GT(widest[0], widest[1]) << name;
        EXPECT_GT(widest[0], 3.0f * TrackDistanceScale) << name;
    }
}

TEST(AIContent, TheSteeringTableLoadsWithItsFullLayout)
{
    ScopedContentVolume content(GeneratedContentFolder());
    ASSERT_TRUE(content.Mounted());
    qcAIRuntimeTuning* tuning = qcAIRuntimeTuning::Create();
    ASSERT_TRUE(tuning->LoadSteeringFunction());
    const qcAIResponseFunction& table = tuning->steering_function;
    ASSERT_EQ(table.data.count, 2541u);
    for (const FcVector& cell : table.data) {
        ASSERT_TRUE(std::isfinite(cell.x) && std::isfinite(cell.y) && std::isfinite(cell.z));
    }
    // Faster blades get further in the prediction time; steering right moves
    // them right.
    EXPECT_GT(tuning->LookupSteering(400, 0, 0, 1).z, tuning->LookupSteering(100, 0, 0, 1).z);
    EXPECT_GT(tuning->LookupSteering(250, 0, 1, 0).x, tuning->LookupSteering(250, 0, -1, 0).x);

    // Loaded and written again: the same bytes.
    FcMemoryOutputFile again;
    ASSERT_TRUE(tuning->WriteSteeringFunction(&again));
    const std::string file = ReadHost(GeneratedContentFolder() + "/ai/steering_function.fab");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.GetData()), again.GetSize()), file);
    tuning->Destroy();
}

TEST(AIContent, CatchupFilesAreTakenByTheirReader)
{
    for (const sTrack& t : kTracks) {
        const char* name = t.name;
        const std::string text = ReadHost(GeneratedContentFolder() + "/ai/" + name + "_catchup.pai");
        ASSERT_FALSE(text.empty()) << name;
        FcMemoryInputFile in(text.data(), static_cast<u32>(text.size()));
        FcString reason;
        qcAICatchup* catchup = ReadAICatchup(&in, name, reason);
        ASSERT_NE(catchup, nullptr) << name << ": " << reason.GetChars();
        EXPECT_EQ(catchup->CountPacks(), 3u) << name;
        float widestGap = 0.0f;
        for (const qcAIPack* pack = catchup->p_field; pack != nullptr; pack = pack->p_next) {
            widestGap = std::fmax(widestGap, pack->next_seperation_distance);
        }
        EXPECT_EQ(widestGap, t.widestPackGap) << name;
        catchup->Destroy();
    }
}

TEST(AIContent, EveryAIFileConvertsToItsOtherFormAndBackUnchanged)
{
    ScratchFolder scratch("ai-convert");
    const std::string ai = GeneratedContentFolder() + "/ai/";
    struct Case {
        std::string file;
        std::string record;  // the record form, for files that hold no object tree
        bool text;
    } cases[] = {
        {"oval_catchup.pai", "", true},
        {"strip_catchup.pai", "", true},
        {"ridgeway_catchup.pai", "", true},
        {"personality.pai", "personality", true},
        {"steering_function.fab", "steering_function", false},
    };
    for (const Case& c : cases) {
        const std::string original = ReadHost(ai + c.file);
        ASSERT_FALSE(original.empty()) << c.file;
        // A record file converts with its form named and, found by the tool
        // itself, without.
        std::vector<std::string> options = {""};
        if (!c.record.empty()) {
            options.push_back("--record " + c.record + " ");
        }
        for (const std::string& option : options) {
            const std::string base = scratch.Path() + "/" + c.file;
            const std::string same = base + (c.text ? ".xml" : ".fab");
            const std::string other = base + (c.text ? ".fab" : ".xml");
            const std::string back = base + ".back" + (c.text ? ".xml" : ".fab");
            scratch.Write(c.file + (c.text ? ".xml" : ".fab"), reinterpret_cast<const u8*>(original.data()),
                          original.size());
            const tCommandOutcome there = Objfile(option + "convert " + same + " " + other);
            ASSERT_EQ(there.status, 0) << c.file << ": " << there.output;
            const tCommandOutcome home = Objfile(option + "convert " + other + " " + back);
            ASSERT_EQ(home.status, 0) << c.file << ": " << home.output;
            EXPECT_EQ(ReadHost(back), original) << c.file;
            if (!c.text) {
                // The text form, too, goes to binary and back unchanged.
                const std::string text = ReadHost(other);
                const std::string again = base + ".again.fab";
                const std::string textBack = base + ".again.xml";
                ASSERT_EQ(Objfile(option + "convert " + other + " " + again).status, 0);
                ASSERT_EQ(Objfile(option + "convert " + again + " " + textBack).status, 0);
                EXPECT_EQ(ReadHost(textBack), text) << c.file;
            }
        }
    }
    // A record form the tool does not know is refused.
    const tCommandOutcome unknown = Objfile("--record nothing dump " + ai + "steering_function.fab");
    EXPECT_EQ(unknown.status, 2) << unknown.output;
    EXPECT_NE(unknown.output.find("record"), std::string::npos) << unknown.output;
    // A steering file dumped as a record prints its text form.
    const tCommandOutcome dump = Objfile("--record steering_function dump " + ai + "steering_function.fab");
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("qcAIResponseFunction"), std::string::npos);
}
