#pragma once

#include "core/maths/FcVector.h"
#include "core/string/FcString.h"

class FiInputArchive;
class FiOutputArchive;

// A sound record of a track file: a looping positioned sound, or an ambient
// region, by cue and bank.
struct qsClientTrackStaticSound {
    FcString sound_name;
    FcString bank_name;
    FcVector position;
    float range = 0.0f;  // hearing distance, or the size of an ambient region
};

// Block "qsClientTrackStaticSound": the two names, the position as an
// "FcVector" block and the range.
FiOutputArchive& Write(FiOutputArchive& archive, const qsClientTrackStaticSound& sound);
// An absent block reads nothing.
FiInputArchive& Read(FiInputArchive& archive, qsClientTrackStaticSound& sound);

// An ambient region ready to play.
struct qsAmbientSound {
    s32 sound_id = -1;
    FcVector position;
    float range = 0.0f;
};
