/*
 * Plays a scene of particle emitters in fixed time steps and saves pictures of them as PNG files.
 * Setup has a set order: the device is initialised, given a display mode, opened and made the
 * application's device before the scene is loaded. Selected frames then go to the drawing
 * function, which visits the emitters one after another with a camera placed relative to each. The
 * first failure ends the frame loop, and teardown then undoes the setup steps in reverse.
 */
#include "tools/particleplot/ParticleRender.h"

#include "core/random/FcRandom.h"
#include "core/random/FcRandomGenerator.h"
#include "core/time/FcFrameClock.h"
#include "graphics/interfaces/qsAdapterInfo.h"
#include "graphics/xbox/device/fcGraphicsDeviceXbox.h"
#include "graphics/xbox/particles/fcParticlePreview.h"
#include "platform/graphics/PngImage.h"
#include "platform/settings/PlatformSettings.h"
#include "scene/items/FiParticleEmitterItem.h"
#include "scene/nodes/FiSceneNode.h"
#include "scene/nodes/SceneFiles.h"
#include "services/device/TcDeviceHolder.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kModule = "FGraphicsDeviceXbox";
constexpr u32 kBackground = 0xFF102030u;
constexpr float kStep = 1.0f / 30.0f;

bool DrawLooks(fcGraphicsDeviceXbox& device, FiSceneNode& scene, unsigned frame, const std::string& out,
               std::string& error)
{
    fcParticlePreview preview;
    // Only direct children of the scene's root are visited, with every item on each of them.
    for (FiSceneNode* node = scene.p_first_child; node != nullptr; node = node->p_next_sibling) {
        for (FiSceneItem* item = node->p_item; item != nullptr; item = item->p_next) {
            FiParticleEmitterItem* emitter = CastObject<FiParticleEmitterItem>(item);
            if (emitter == nullptr || emitter->GetRenderable() == nullptr) {
                continue;
            }
            const FcVector at = emitter->ComputeWorldTransform().translation;
            // The frame has to begin before the camera is set, and the short circuit keeps that
            // order. The camera stands 7 units back along -z and 2.5 up, looking at a point 1.5
            // above the emitter.
            if (!device.BeginFrame() ||
                !preview.SetCamera(device, at + FcVector{0.0f, 2.5f, -7.0f}, at + FcVector{0.0f, 1.5f, 0.0f})) {
                error = "the camera cannot be placed";
                return false;
            }
            preview.Draw(device, *emitter->GetRenderable(), kBackground);
            platform::PngImage image;
            if (!preview.Capture(device, image.argb, image.width, image.height)) {
                error = "the picture cannot be read back";
                return false;
            }
            char name[32];
            // Four padded digits keep the files in frame order when sorted by name: frame 15 gives
            // "_0015.png". The tag in front must differ between emitters, or they would write to
            // the same path.
            std::snprintf(name, sizeof(name), "_%04u.png", frame);
            const std::string path = out + "/" + emitter->group_tag.GetChars() + name;
            if (!image.Write(path, error)) {
                error = path + ": " + error;
                return false;
            }
            std::printf("%s\n", path.c_str());
        }
    }
    return true;
}

} // namespace

bool RenderParticleLooks(const std::string& out, unsigned frames, unsigned seed, std::string& error)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    // Headless is only a default; a graphics setting that is already present is kept.
    if (!settings.Has("graphics")) {
        settings.Set("graphics", "headless");
    }
    FiGraphicsDevice* device = CreateGraphicsDevice(kModule);
    // Null both when no device was created and when it is of another class. It is the same object
    // as device, so only device is destroyed at the end.
    fcGraphicsDeviceXbox* console = CastObject<fcGraphicsDeviceXbox>(device);
    bool ok = console != nullptr && console->Init(nullptr);
    if (!ok) {
        error = console != nullptr ? "the graphics device cannot start: " + console->GetLastError()
                                   : std::string("no graphics device in the module \"") + kModule + "\"";
    } else {
        const FcArray<qsAdapterInfo>& adapters = console->GetAdapterInfo();
        qsDisplayMode mode;
        // With no adapter, or no mode chosen for the first one, the device opens without a call to
        // SetDisplayMode.
        if (adapters.count > 0 && ChooseDisplayMode(adapters[0], mode)) {
            console->SetDisplayMode(mode);
        }
        ok = console->Open();
        if (!ok) {
            error = "the graphics device cannot open: " + console->GetLastError();
        }
    }
    if (ok) {
        SetApplicationGraphicsDevice(console);
        FcRandom::Global();
        // Reseeded before the load and the first update, so that draws from the shared generator
        // during either start from the same state.
        FcRandomGenerator::Shared().Reset(seed);
        FcString why;
        FiSceneNode* scene = LoadSceneFile("scenes/particle_looks.fab", why);
        if (scene == nullptr) {
            error = std::string("scenes/particle_looks.fab: ") + why.GetChars();
            ok = false;
        } else {
            // The global clock gets the same step that is passed to Update, so the two sources of
            // frame time agree.
            FcFrameClock::Global().game_frame_seconds = kStep;
            for (unsigned frame = 1; frame <= frames && ok; ++frame) {
                scene->Update({nullptr, kStep});
                // A run of 40 frames is drawn at 15, 30 and 40; a run of 45 draws frame 45 once,
                // although both conditions hold.
                if (frame % 15 == 0 || frame == frames) {
                    ok = DrawLooks(*console, *scene, frame, out, error);
                }
            }
            // The scene goes while the device is still open and still the application's.
            scene->Destroy();
        }
        SetApplicationGraphicsDevice(nullptr);
        console->Close();
    }
    // Shutdown also runs after a failed Init or Open, whereas Close needs a successful Open.
    if (console != nullptr) {
        console->Shutdown();
    }
    DestroyDevice(device, kModule);
    return ok;
}
