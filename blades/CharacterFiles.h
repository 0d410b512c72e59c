#pragma once

#include "core/string/FcString.h"

class FiInputFile;
class FiModel;
class qcCharacter;

// Reading a pilot character file (binary or text form, told by its first
// bytes): the character with its skeleton scene. The scene's links are
// checked, then the data against the character's limits (60 bones, arm
// chains of 12, 14 poses, 6 gesture animations, slots 1 to 17, one envelope
// per bone and one morph envelope per target). A refused file names the
// file and the reason and leaves nothing behind.
qcCharacter* ReadCharacterFile(FiInputFile* file, const char* name, FcString& error);

// The bones of the sample pilot, by bone index.
enum eSamplePilotBone : int {
    kPilotPelvis, kPilotSpine, kPilotChest, kPilotNeck, kPilotHead, kPilotHeadTop, kPilotEyeLeft, kPilotEyeRight,
    kPilotClavicleLeft, kPilotUpperArmLeft, kPilotForearmLeft, kPilotHandLeft,
    kPilotClavicleRight, kPilotUpperArmRight, kPilotForearmRight, kPilotHandRight,
    kPilotThighLeft, kPilotShinLeft, kPilotThighRight, kPilotShinRight,
    kPilotBoneCount
};

// The model-space rest position of a sample pilot bone.
struct FcVector;
FcVector SamplePilotBonePosition(int bone);

// A simple seated pilot of twenty bones with every named slot, its fourteen
// poses (lean poses turn the chest, steering poses move the hands), six
// gesture animations with their morph envelopes, and the morph target names
// of the alias rows; model (may be null) receives its skin and morphs. The
// character is mapped (PostLoad has run). Null when memory runs out.
qcCharacter* MakeSamplePilot(FiModel* model);
// The morph target names of the sample pilot, in morph order.
extern const char* const kSamplePilotMorphs[10];
