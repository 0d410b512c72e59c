// posecheck: loads a pilot character file, poses it in the lean, steering
// and gesture poses, draws each headless (or in a window) and writes them as
// PNG images, and checks the arm solve: each hand on its target and the arm
// bones at their rest lengths.
#include "blades/CharacterFiles.h"
#include "blades/qcCharacter.h"
#include "blades/qiProxy.h"
#include "core/files/FcMemoryInputFile.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcPrimitiveBatch.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/resources/fcModelPreview.h"
#include "graphics/xbox/resources/fiModelXbox.h"
#include "platform/graphics/PngImage.h"
#include "platform/settings/ProgramOptions.h"
#include "services/device/TcDeviceHolder.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Takes one loaded pilot through a fixed table of poses, up to twice. The first pass measures the
// arms against the hand targets and rest lengths and needs no graphics. The second runs only when
// an output folder is given, and poses the pilot again for each picture. Both passes share the
// same pilot and the same proxy, so each pose has to reset what the one before it left behind. A
// single exit status gathers the outcome, and the pilot and the graphics device are released by
// hand on each way out of main.
constexpr const char* kProgram = "posecheck";
// Passed both when the device is made and when it is destroyed, so the two calls name the same
// module.
constexpr const char* kModule = "FGraphicsDeviceXbox";

const char* const kAbout =
    "Loads a pilot character file (\".fab\" or \".xml\", for example the generated\n"
    "\"blades/<name>/<name>_pilot.fab\"), evaluates its pose in a set of named poses\n"
    "(neutral, four leans, full steer either way, and each of the six gestures at\n"
    "its middle) and checks the arm solve of every pose without a gesture: the\n"
    "hand on the target the steering poses give, the upper arm and forearm at\n"
    "their rest lengths. One line per pose reports the largest errors. With --out\n"
    "each pose is drawn through the graphics device (headless on the software\n"
    "renderer when there is no display) and written as <pose>.png in that folder.\n"
    "Exits non-zero when an error exceeds 0.001 units.\n";

int Failure(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}

// A still proxy: level, no camera.
class StillProxy : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    const FcVector* GetVelocity() const override { return &zero; }
    const FcVector* GetPosition() const override { return &zero; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString&, FiClass*, qiProxy*) override { return nullptr; }

    FcVector zero;
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
};

struct sPose {
    const char* name;
    // As the table uses it, x leans to the side (negative is left) and z leans forward (positive)
    // or back.
    FcVector lean;
    float steer;
    s32 gesture; // 1-6, 0 none
};

// The name doubles as the picture's file name, so two rows with the same name would overwrite each
// other's image. A row with a non-zero gesture skips the arm check.
const sPose kPoses[] = {
    {"neutral", {0.0f, 0.0f, 0.0f}, 0.0f, 0},
    {"lean_left", {-0.8f, 0.0f, 0.0f}, 0.0f, 0},
    {"lean_right", {0.8f, 0.0f, 0.0f}, 0.0f, 0},
    {"lean_forward", {0.0f, 0.0f, 0.8f}, 0.0f, 0},
    {"lean_back", {0.0f, 0.0f, -0.8f}, 0.0f, 0},
    {"steer_left", {0.0f, 0.0f, 0.0f}, -1.0f, 0},
    {"steer_right", {0.0f, 0.0f, 0.0f}, 1.0f, 0},
    {"gesture_1", {0.0f, 0.0f, 0.0f}, 0.0f, 1},
    {"gesture_2", {0.0f, 0.0f, 0.0f}, 0.0f, 2},
    {"gesture_3", {0.0f, 0.0f, 0.0f}, 0.0f, 3},
    {"gesture_4", {0.0f, 0.0f, 0.0f}, 0.0f, 4},
    {"gesture_5", {0.0f, 0.0f, 0.0f}, 0.0f, 5},
    {"gesture_6", {0.0f, 0.0f, 0.0f}, 0.0f, 6},
};

// Returns a pilot the caller must release with Destroy, or null with the reason in error.
qcCharacter* LoadPilot(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return nullptr;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The bytes are declared before the file object that reads them, so they outlive
    // it.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FcMemoryInputFile file(bytes.data(), static_cast<u32>(bytes.size()));
    FcString why;
    qcCharacter* pilot = ReadCharacterFile(&file, path.c_str(), why);
    if (pilot == nullptr) {
        error = why.GetChars();
    }
    return pilot;
}

// Poses the pilot: a fresh gesture state, the lean and steer set, the
// gesture (if any) run to the middle of its animation. Paused, so that no
// idle motion enters the picture.
void Pose(qcCharacter& pilot, StillProxy& proxy, const sPose& pose)
{
    // The pilot is reused for the whole table, so a gesture left from the previous pose is dropped
    // before the new inputs go in.
    pilot.current_gesture = qcCharacter::kNoGesture;
    pilot.lean = pose.lean;
    qsCharacterInputs in;
    in.proxy = &proxy;
    in.steer = pose.steer;
    in.paused = true;
    in.gesture = pose.gesture;
    pilot.SetInputs(in);
    pilot.EvaluatePose();
    // A gesture takes two evaluations: the first starts it, the second moves it on. The test on
    // current_gesture guards the array below, which needs a real gesture as its index.
    if (pose.gesture > 0 && pilot.current_gesture != qcCharacter::kNoGesture) {
        // Only the request is cleared. The gesture that has started stays in current_gesture, and
        // the time step carries it forward: an animation of length 2 gets a step of 1.
        in.gesture = 0;
        in.dt = 0.5f * pilot.animation_lengths[pilot.current_gesture];
        pilot.SetInputs(in);
        pilot.EvaluatePose();
    }
    // Comes after the last evaluation, so the models get the mid-gesture pose and not the
    // gesture's first moment.
    pilot.ApplyToModels();
}

// The largest hand-to-target distance and bone length error of the arms.
void ArmErrors(const qcCharacter& pilot, float& hand, float& length)
{
    hand = 0.0f;
    length = 0.0f;
    const FcTransform* model = pilot.GetModelTransforms();
    for (int side = 0; side < 2; ++side) {
        // Slots 1, 2 and 3 are the upper arm, forearm and hand of side 0; slots 4, 5 and 6 are
        // those of side 1. SlotBone turns a slot into the bone index that the transforms and rest
        // lengths are read with.
        const s32 upper = pilot.SlotBone(side == 0 ? 1 : 4);
        const s32 fore = pilot.SlotBone(side == 0 ? 2 : 5);
        const s32 end = pilot.SlotBone(side == 0 ? 3 : 6);
        // An arm with a negative bone index is skipped before it is used as an index, and adds
        // nothing to either error.
        if (upper < 0 || fore < 0 || end < 0) {
            continue;
        }
        hand = std::fmax(hand, (model[end].translation - pilot.hand_targets[side]).Length());
        const float l1 = (model[fore].translation - model[upper].translation).Length();
        // Measured from the forearm's origin to the hand's. With a rest length of 0.30 and a
        // stretch of 1.1 the expected value is 0.33, so a distance of 0.30 would count as an error
        // of 0.03.
        const float l2 = (model[end].translation - model[fore].translation).Length();
        length = std::fmax(length, std::fabs(l1 - pilot.rest_lengths[upper]));
        // A stretched forearm reaches further than its rest length.
        length = std::fmax(length, std::fabs(l2 - pilot.rest_lengths[fore] * pilot.forearm_stretch[side]));
    }
}

// Sets the top byte of each pixel and leaves the colour alone: 0x00203040 becomes 0xFF203040.
void SetOpaque(platform::PngImage& image)
{
    for (std::uint32_t& pixel : image.argb) {
        pixel |= 0xFF000000u;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string pilotPath;
    std::string outDir;
    platform::ProgramOptions options(kProgram, "usage: posecheck [option...] --pilot FILE", kAbout);
    options.AddValue("pilot", "FILE", "the pilot character file to pose",
                     platform::ProgramOptions::NonEmpty("a file name", pilotPath));
    options.AddValue("out", "DIR", "draw each pose and write it as DIR/<pose>.png",
                     platform::ProgramOptions::NonEmpty("a folder name", outDir));
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings |
                                   platform::ProgramOptions::kGraphicsSettings);
    if (!options.Parse(argc, argv)) {
        return options.ExitStatus();
    }
    if (!options.Operands().empty()) {
        return options.Refuse("unexpected argument \"" + options.Operands().front() + "\"");
    }
    if (pilotPath.empty()) {
        return options.Refuse("--pilot FILE is wanted");
    }
    // The folder is made, as the other tools make theirs.
    if (!outDir.empty() && !options.MakeOutputFolder(outDir)) {
        return options.ExitStatus();
    }
    std::string error;
    qcCharacter* pilot = LoadPilot(pilotPath, error);
    if (pilot == nullptr) {
        return Failure(error);
    }
    // Only the first model is drawn. A null here does not stop the arm check; it matters later,
    // and only when pictures were asked for.
    fiModelXbox* model = pilot->models.Count() > 0 ? CastObject<fiModelXbox>(pilot->models[0]) : nullptr;
    // The inputs hold a pointer to this object, so it is declared outside the loops and outlives
    // every Pose call.
    StillProxy proxy;
    int status = 0;
    for (const sPose& pose : kPoses) {
        Pose(*pilot, proxy, pose);
        // Both errors stay at zero for a gesture pose, which therefore passes the limit below
        // without being measured.
        float hand = 0.0f;
        float length = 0.0f;
        if (pose.gesture == 0) {
            ArmErrors(*pilot, hand, length);
        }
        // Each error has to be within the limit by itself: 0.0004 at the hand with 0.0012 in
        // length fails.
        const bool ok = hand <= 0.001f && length <= 0.001f;
        std::printf("%-13s hand to target %.6f  arm length error %.6f%s\n", pose.name, hand, length,
                    pose.gesture == 0 ? (ok ? "" : "  FAILED") : "  (gesture: no arm solve)");
        if (!ok) {
            status = 1;
        }
    }
    if (!outDir.empty() && model == nullptr) {
        status = Failure(pilotPath + ": the pilot has no drawable model");
    } else if (!outDir.empty()) {
        FiGraphicsDevice* device = CreateGraphicsDevice(kModule);
        auto* console = CastObject<fcGraphicsDeviceXbox>(device);
        // This return skips the shared clean-up further down, so it releases the device and the
        // pilot itself.
        if (console == nullptr) {
            DestroyDevice(device, kModule);
            pilot->Destroy();
            return Failure("no graphics device in the module \"" + std::string(kModule) + "\"");
        }
        // The nesting mirrors the teardown: Close runs only after a successful Open, and Shutdown
        // whenever Init succeeded, even if Open then failed.
        if (!console->Init(nullptr)) {
            status = Failure("the graphics device cannot start: " + console->GetLastError());
        } else {
            console->UseDefaultDisplayMode();
            if (!console->Open()) {
                status = Failure("the graphics device cannot open: " + console->GetLastError());
            } else {
                SetApplicationGraphicsDevice(console);
                FcPrimitiveBatch::Get();
                fcModelPreview preview;
                for (const sPose& pose : kPoses) {
                    // The check pass ended on the last gesture, so each pose is evaluated afresh
                    // before it is drawn.
                    Pose(*pilot, proxy, pose);
                    console->BeginFrame();
                    // Seen from ahead and a little to the side.
                    const bool drawn = preview.SetCamera(*console, *model, 3.14159265f + 0.5f, 3.2f);
                    if (drawn) {
                        preview.Draw(*console, *model, 0xFF203040u);
                    }
                    // The frame is ended even when the camera could not be set. That failure is
                    // reported only afterwards, which keeps BeginFrame and EndFrame paired.
                    console->EndFrame();
                    const std::string path = outDir + "/" + pose.name + ".png";
                    platform::PngImage image;
                    image.width = console->display_mode.width;
                    image.height = console->display_mode.height;
                    std::string why;
                    // The chain stops at the first failure. In its last condition the comma
                    // operator makes the image opaque before Write, and the result of Write alone
                    // decides.
                    if (!drawn) {
                        status = Failure(std::string(pose.name) + ": the pilot cannot be drawn");
                    } else if (!console->GetPlatformDevice()->ReadColour(console->back_buffer, image.argb)) {
                        status = Failure("the frame cannot be read back");
                    } else if (!(SetOpaque(image), image.Write(path, why))) {
                        status = Failure(why);
                    }
                    if (status != 0) {
                        break;
                    }
                }
                // The application's pointer is cleared before the device closes, so it does not go
                // on naming a closed device.
                SetApplicationGraphicsDevice(nullptr);
                console->Close();
            }
            console->Shutdown();
        }
        DestroyDevice(device, kModule);
    }
    pilot->Destroy();
    // The report is the run's result: a failed write fails the run.
    if (!platform::FinishStandardOutput(kProgram) && status == 0) {
        status = 1;
    }
    return status;
}
