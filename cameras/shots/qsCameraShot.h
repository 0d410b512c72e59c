#pragma once

#include "cameras/motion/qsGeneratedCameraBlock.h"
#include "core/string/FcString.h"

class FiClass;

// One shot of a shot list: the camera it names (type name and required
// class), the blades it aims at, how long it lasts, where its camera is
// looked up and, for a generated camera, how that camera moves.
struct qsCameraShot {
    // The type name of a shot that draws a shot from source_list instead.
    static constexpr const char* kRandomType = "Random";

    // Target selectors.
    enum Selector : u32 {
        kSelfOrOther = 0,     // self as first target, other as second
        kFirstPlayer = 1,     // 1 to 12: the client's player selector - 1
        kLastPlayer = 12,
        kSelf = 13,
        kOther = 14,
        kFocus = 15,
        kLeader = 16,
        kRandomHuman = 17,    // else a random computer blade, else self
        kRandomComputer = 18, // else self
        kRandomRacer = 19,    // else self
        kNearestAhead = 20,
        kNearestBehind = 21,
        kNearestEither = 22,
    };

    // The class required of the camera; FiCameraItem's accepts any camera.
    FiClass* camera_class = nullptr;
    FcString type_name;
    FcString description;
    // Seconds; 0 never ends by time; below 0 the camera's own length.
    float duration = 0.0f;
    u32 first_target = kSelfOrOther;
    u32 second_target = kSelfOrOther;
    // 1: the camera is looked up through the first target's own provider.
    u8 own_provider = 0;
    s32 source_list = -1;
    qsGeneratedCameraBlock block;
    // The generated-camera preset loaded when the shot begins.
    u32 preset = 0;

    // A shot of a named camera. The block becomes zero but for camera space
    // 2, shot kind 0 and framing size 0.25; the preset is left as it is.
    void Set(FiClass* cls, const char* type, const char* text, float seconds, u32 first, u32 second, bool own,
             s32 source);
    // A shot of the generated camera with a copy of the block: the blade's
    // camera ("CAM_GeneratedBlade", kind 2) when blade is set, else the
    // track's ("CAM_GeneratedTrack", kind 1); a kind other than -1 replaces
    // the block's shot kind after that.
    void SetGenerated(const char* text, const qsGeneratedCameraBlock& parameters, u32 preset_index, float seconds,
                      bool blade, u32 first, u32 second, bool own, s32 kind);

    bool IsRandom() const;
};
