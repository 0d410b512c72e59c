// camtrace: races an AI blade round a track of the content and follows it
// with the chase camera and with the generated track cameras under each of
// their sixteen presets; writes what every camera showed, frame by frame, as
// CSV, with a picture of the paths from above, so that a person can see the
// cameras follow.
#include "blades/qiProxy.h"
#include "cameras/items/qcChaseCam.h"
#include "cameras/items/qcGeneratedCam.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/qcCameraDirector.h"
#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "graphics/camera/FsCameraFrame.h"
#include "platform/files/HostPaths.h"
#include "platform/settings/ProgramOptions.h"
#include "scene/nodes/FcSceneNode.h"
#include "scene/nodes/FcVelocityNode.h"
#include "server/race/qcServer.h"
#include "server/race/qcServerPlayer.h"
#include "sim/blade/qcBladeSim.h"
#include "tools/camtrace/CameraTrace.h"
#include "tools/racesim/RaceSession.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Steps a race, copies the first player's blade into a proxy and a small scene after each step,
// and asks every camera for its view of that moment. The chase camera is read once a frame; then
// the presets take their turns, each with a shot state of its own but all sharing one director and
// one shot list. The order within a frame matters: step, follow, place, then sample. Samples are
// kept in memory, one trace per camera, and the files are written only after the race has ended.
constexpr const char* kProgram = "camtrace";

const char* const kAbout =
    "Runs a race of AI blades on a track of the content (as racesim does) and\n"
    "follows the first player's blade with the chase camera and with the\n"
    "generated track cameras of the replay shots (their shots played in turn),\n"
    "once under each of the sixteen generated-camera presets. Writes into OUT_DIR\n"
    "(created when missing), for the chase camera (chase) and each preset\n"
    "(preset_01 .. preset_16):\n"
    "  <name>.csv  one line per frame: frame,time,eye_x,eye_y,eye_z,target_x,\n"
    "              target_y,target_z,up_x,up_y,up_z,fov,blade_x,blade_y,blade_z,\n"
    "              speed (target: one unit along the view; fov in radians)\n"
    "  <name>.png  the paths from above: the whole race on the left (the blade\n"
    "              grey, the eye blue to yellow over time), on the right the two\n"
    "              seconds up to the middle of the race, framed round the blade\n"
    "              and the eye, with the view direction every tenth frame\n"
    "The same seed gives the same files. The content tree is the setting\n"
    "content-dir; by default the folder \"content\" beside the program's folder.\n";

// The race server's blade seen as a blade proxy: where it is, how it moves,
// and the cameras it carries (the chase camera and its generated camera);
// other cameras come from the director.
class TraceProxy : public qiProxy {
public:
    FiObject* Clone() const override { return nullptr; }
    void Update(const float*) override {}
    const qsCameraContext* GetCameraContext() const override { return nullptr; }
    const FcVector* GetVelocity() const override { return &velocity; }
    const FcVector* GetPosition() const override { return &position; }
    const FcQuaternion* GetOrientation() const override { return &orientation; }
    // The cursor is handed out for writing, but what a caller changes in it lasts only until the
    // next Follow.
    qsAISegmentCursor* GetTrackPosition() override { return &cursor; }
    void UpdateHover() override {}
    qiCameraItem* FindCamera(const FcString& type_name, FiClass* required_class, qiProxy* target) override
    {
        // The blade's own camera is matched by type name alone; required_class and target matter
        // only when the request goes on to the director. Null when there is no director.
        if (chase != nullptr && type_name == chase->type) {
            return chase;
        }
        qcCameraDirector* director = qcCameraDirector::Get();
        return director != nullptr ? director->FindCamera(type_name, required_class, target) : nullptr;
    }

    // Takes copies, so the proxy holds still while the race steps on. It must be called after each
    // step and before Place and Sample, which read the pose from here.
    void Follow(const qcBladeSim& blade)
    {
        position = blade.position;
        orientation = blade.orientation;
        velocity = blade.velocity;
        cursor = blade.cursor;
    }

    FcVector velocity;
    FcVector position;
    FcQuaternion orientation;
    qsAISegmentCursor cursor;
    // Borrowed from the CameraScene, which keeps ownership. While it is null, FindCamera turns to
    // the director for every name.
    qiCameraItem* chase = nullptr;
};

// The scenes the cameras hang on: the track's root with the track's
// generated camera, and the blade's node below it with the chase camera.
struct CameraScene {
    FcSceneNode* track = FcSceneNode::Create();
    FcVelocityNode* blade = FcVelocityNode::Create();
    qcChaseCam* chase = qcChaseCam::Create();
    qcGeneratedCam* generated = qcGeneratedCam::Create();

    CameraScene()
    {
        // The blade hangs below the track so that Place can update the whole scene with one call
        // on the root.
        FiSceneNode::AddChild(track, blade);
        FiSceneNode::AddItem(blade, chase);
        FiSceneNode::AddItem(track, generated);
        // As a blade's scene file would leave it.
        chase->PostLoad();
        generated->SetName(FcString("CAM_GeneratedTrack"));
    }
    // Only the root is destroyed by hand; the blade node and both cameras were hung below it in
    // the constructor.
    ~CameraScene() { track->Destroy(); }
    // A copy would hold the same root, and both destructors would destroy it.
    CameraScene(const CameraScene&) = delete;
    CameraScene& operator=(const CameraScene&) = delete;

    bool Made() const { return track != nullptr && blade != nullptr && chase != nullptr && generated != nullptr; }

    // Writes the proxy's pose and velocity into the blade's node first and updates from the root
    // afterwards, so that the update works from this frame's pose and not the last one's.
    void Place(const TraceProxy& proxy, float dt)
    {
        proxy.orientation.ToMatrix(blade->transform.rotation);
        blade->transform.translation = proxy.position;
        blade->velocity = proxy.velocity;
        FsSceneUpdateContext context;
        context.time_step = dt;
        track->Update(context);
    }
};

// One preset's generated shots: list 5's generated shots in turn, every one
// loaded with the preset.
constexpr s32 kTrackShots = 5;

// The list belongs to the director and is shared by all shot states, so this has to run again
// before each state is advanced. Otherwise a shot started there would carry the preset of the
// state handled before it. Presets count from 1.
void UsePreset(qcCameraDirector& director, u32 preset)
{
    qsCameraShotList& list = director.lists[kTrackShots];
    for (u32 i = 0; i < list.shots.count; ++i) {
        list.shots[i].preset = preset;
    }
}

sCameraSample Sample(unsigned frame, double time, const FsCameraFrame& view, const TraceProxy& proxy)
{
    sCameraSample s;
    s.frame = frame;
    s.time = time;
    s.eye = view.position;
    // A point on the line of sight, not the thing looked at: an eye at (0, 2, 0) with forward (0,
    // 0, 1) gives the target (0, 2, 1).
    s.target = view.position + view.forward;
    s.up = view.up;
    s.fov = view.field_of_view;
    s.blade = proxy.position;
    s.speed = proxy.velocity.Length();
    return s;
}

// Tests the ten values that come from the camera; a single NaN or infinity among them makes the
// whole sample count as non-finite.
bool IsFinite(const sCameraSample& s)
{
    for (float v : {s.eye.x, s.eye.y, s.eye.z, s.target.x, s.target.y, s.target.z, s.up.x, s.up.y, s.up.z, s.fov}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    RaceSession::sSettings settings;
    settings.blades = 4;
    settings.laps = 1;
    std::uint64_t seed = 1;
    // The option parser fills 64-bit numbers. Starting them from the settings keeps 4 blades and 1
    // lap when an option is not given.
    std::uint64_t blades = settings.blades;
    std::uint64_t laps = settings.laps;
    platform::ProgramOptions options(kProgram, "usage: camtrace [--track NAME] [--laps N] [--blades N] [--seed N] OUT_DIR",
                                     kAbout);
    options.AddValue("track", "NAME", "the track to race (default: oval)",
                     platform::ProgramOptions::NonEmpty("a track name", settings.track));
    options.AddValue("laps", "N", "laps of the race, 1 to 20 (default: 1)",
                     platform::ProgramOptions::WholeNumber(1, 20, laps));
    options.AddValue("blades", "N", "blades in the race, 1 to 8 (default: 4)",
                     platform::ProgramOptions::WholeNumber(1, 8, blades));
    options.AddValue("seed", "N", "the race's seed, 0 to 2147483647 (default: 1)",
                     platform::ProgramOptions::WholeNumber(0, RaceSession::kMaxSeed, seed));
    options.AcceptPlatformSettings(platform::ProgramOptions::kFileSettings |
                                   platform::ProgramOptions::kKernelSettings |
                                   platform::ProgramOptions::kGraphicsSettings |
                                   platform::ProgramOptions::kRaceSettings);
    std::string out;
    if (!options.Parse(argc, argv) || !options.TakeOneOperand("output folder", out)) {
        return options.ExitStatus();
    }
    settings.content = platform::HostPaths::ToolContentFolder();
    // The parser has already held these three to their ranges (at most 20 laps, 8 blades and
    // kMaxSeed), so narrowing them loses nothing.
    settings.laps = static_cast<u32>(laps);
    settings.blades = static_cast<u32>(blades);
    settings.seed = static_cast<u32>(seed);
    // Done before the race starts, so that an unusable folder ends the run before any racing is
    // done.
    if (!options.MakeOutputFolder(out)) {
        return options.ExitStatus();
    }

    // The session's own output goes to the null device, which leaves standard output to the
    // summary line; if that device cannot be opened, the session writes to standard output.
    std::FILE* quiet = std::fopen("/dev/null", "w");
    RaceSession race(quiet != nullptr ? quiet : stdout);
    FcString error;
    if (!race.Start(settings, error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.GetChars());
        if (quiet != nullptr) {
            std::fclose(quiet);
        }
        return 1;
    }

    qcCameraDirector director;
    CameraScene scene;
    if (!director.IsBuilt() || !scene.Made()) {
        std::fprintf(stderr, "%s: out of memory for the cameras\n", kProgram);
        return 1;
    }
    // Registered under its type name, the key by which a shot asks for its camera.
    director.track_cameras.Set(scene.generated->type, scene.generated);
    director.mode = qcCameraDirector::kInGame;
    TraceProxy proxy;
    proxy.chase = scene.chase;

    constexpr u32 kPresets = qsGeneratedCameraState::kPresetCount;
    // Trace 0 is the chase camera and trace 1 + p belongs to preset p + 1, so p = 0 fills
    // traces[1], named "preset_01".
    std::vector<sCameraTrace> traces(1 + kPresets);
    traces[0].name = "chase";
    // One state per preset, so that each runs its own sequence of shots through the whole race,
    // undisturbed by the others.
    std::vector<qsShotState> states(kPresets);
    for (u32 p = 0; p < kPresets; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "preset_%02u", p + 1);
        traces[1 + p].name = name;
        states[p].mode = director.mode;
    }

    // The step the race was started with: cameras and blades advance by the same time.
    const float dt = settings.dt;
    unsigned frame = 0;
    u64 nonFinite = 0;
    while (!race.IsOver()) {
        race.Step();
        qcServerPlayer* player = race.GetServer() != nullptr ? race.GetServer()->GetPlayer(0) : nullptr;
        // A step without a server, player or blade gives no sample and does not raise the frame
        // number, so the numbers in the files stay consecutive.
        if (player == nullptr || player->blade == nullptr) {
            continue;
        }
        proxy.Follow(*player->blade);
        scene.Place(proxy, dt);
        const double time = race.GetRaceTime();

        qsCameraContext context;
        context.target = &proxy;
        context.dt = dt;
        context.camera = scene.chase;
        FsCameraFrame view;
        scene.chase->GetViewTransform(view, &context);
        traces[0].samples.push_back(Sample(frame, time, view, proxy));

        for (u32 p = 0; p < kPresets; ++p) {
            qsShotState& state = states[p];
            UsePreset(director, p + 1);
            // Advancing comes before the test, so a shot that runs out in this step is replaced at
            // once and the sample below already shows the new one.
            state.Advance(dt, &director);
            if (state.IsOver()) {
                state.StartShot(kTrackShots, 1, &proxy, &proxy, &director, true);
            }
            qsCameraContext shot;
            // Taken after a possible StartShot, so the context describes the shot now running. The
            // time step is set afterwards, so it stands whatever TakeShot fills in.
            shot.TakeShot(state);
            shot.dt = dt;
            FsCameraFrame generated;
            // Without a camera the view stays as constructed, but a sample is still stored, which
            // keeps all traces equally long.
            if (state.camera != nullptr) {
                state.camera->GetViewTransform(generated, &shot);
            }
            traces[1 + p].samples.push_back(Sample(frame, time, generated, proxy));
        }
        // Each trace received a sample in this frame, so back() is the current one and never reads
        // an empty list.
        for (const sCameraTrace& trace : traces) {
            nonFinite += IsFinite(trace.samples.back()) ? 0 : 1;
        }
        ++frame;
    }
    if (quiet != nullptr) {
        std::fclose(quiet);
    }

    bool ok = true;
    for (const sCameraTrace& trace : traces) {
        std::string why;
        const std::string csv = out + "/" + trace.name + ".csv";
        const std::string png = out + "/" + trace.name + ".png";
        // A failure is remembered in ok and the next camera is still written; only the picture of
        // the camera whose CSV failed is left out.
        if (!WriteCameraTraceCsv(trace, csv, why)) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, csv.c_str(), why.c_str());
            ok = false;
        } else if (!WriteCameraTracePng(trace, png, why)) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgram, png.c_str(), why.c_str());
            ok = false;
        }
    }
    std::printf("%u frames, %.2f s of race, %zu cameras, %llu non-finite samples\n", frame, race.GetRaceTime(),
                traces.size(), static_cast<unsigned long long>(nonFinite));
    // The call stands first so that it runs even when ok is already false.
    ok = platform::FinishStandardOutput(kProgram) && ok;
    // A single non-finite sample fails the run, although the files have been written by then and
    // can be looked at.
    return ok && nonFinite == 0 ? 0 : 1;
}
