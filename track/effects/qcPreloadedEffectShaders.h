#pragma once

#include "core/CoreTypes.h"

class FiShader;

// The shaders of the smoke trail, the engine cones and the air streaks that
// the front end's content file preloads for them: the object array
// "shaders" of the file's root, in that order. The front end reads the file
// for its own use; the effects read it again here, through the object model
// alone, so that they take nothing from the front end. The client
// application loads them once a run while its front end's media are up;
// each effect takes its own once, and an effect that finds none loaded
// reads its own shader file instead.
class qcPreloadedEffectShaders {
public:
    static constexpr const char* kFileName = "graphics/gui.fab";
    static constexpr const char* kFieldName = "shaders";

    enum eEffect : u32 { kSmokeTrail = 0, kEngineCone, kAirStreaks, kEffectCount };

    // Destroys any shaders still held and reads the file's; loaded from now
    // on even when the file or its array is missing (every effect then takes
    // null).
    static void Load();
    // Destroys the untaken shaders; not loaded from now on.
    static void Release();
    static bool IsLoaded();
    // While loaded: true, and shader is the effect's (null when the file has
    // none for it), which the caller owns from then on. Else false and
    // shader null.
    static bool Take(eEffect effect, FiShader*& shader);
};
