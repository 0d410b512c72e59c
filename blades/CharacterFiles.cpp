/*
 * Reads pilot characters from files with a check of scene and data, and can also build a sample
 * pilot from constant tables. The bone table supplies parents, model-space positions and slots,
 * from which small helpers derive local offsets, rest lengths and swing envelopes. MakeSamplePilot
 * creates all nodes and bone items, links them into a tree, then fills the bone lists, slot maps,
 * poses, morphs and gestures. One bone number indexes all of these, so the rows of the table must
 * stay in the order of the bone enumeration.
 */
#include "blades/CharacterFiles.h"

#include "blades/qcCharacter.h"
#include "core/files/FiInputFile.h"
#include "core/objectfile/CheckedObjectLoad.h"
#include "core/objectfile/ObjectFileForms.h"
#include "core/text/CrcOfName.h"
#include "scene/nodes/FcBoneItem.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/ClientTrackFiles.h"

#include <cmath>
#include <cstring>

qcCharacter* ReadCharacterFile(FiInputFile* file, const char* name, FcString& error)
{
    return LoadCheckedTopObject<qcCharacter>(
        name, "a character",
        [&](FcString& message) { return ReadObjectOfEitherForm(file, qcCharacter::GetStaticClass(), name, message); },
        [](const qcCharacter& pilot, const FcObjectLoadScope& made, FcString& reason) {
            FcArray<const FiObject*> seen;
            // The data check runs only once the scene links have passed, so the reason describes
            // the first failure.
            return CollectSceneTree(&pilot, made.GetAdoptedCount(), seen, reason) && pilot.CheckData(reason);
        },
        error);
}

const char* const kSamplePilotMorphs[10] = {"Hair1",    "Hair2",    "EyeLidsClosed", "Angry",     "Smile",
                                            "MouthOOO", "MouthAAH", "MouthMMM",      "HandsFist", "HandsOpen"};

namespace {

// One row of the bone table. The parent is a row number, with -1 for the root, and the position is
// in model space, not relative to the parent. A slot of -1 means the bone has no named slot.
struct sBoneShape {
    int parent;
    float x, y, z;
    s8 slot;
};

// Seated, facing +z, y up; the hands forward on the bars.
const sBoneShape kBones[kPilotBoneCount] = {
    {-1, 0.0f, 0.50f, 0.0f, -1},                  // pelvis
    {kPilotPelvis, 0.0f, 0.65f, 0.0f, -1},        // spine
    {kPilotSpine, 0.0f, 0.85f, 0.0f, 7},          // chest
    {kPilotChest, 0.0f, 1.05f, 0.0f, -1},         // neck
    {kPilotNeck, 0.0f, 1.12f, 0.0f, 10},          // head
    {kPilotHead, 0.0f, 1.20f, 0.0f, 11},          // head top
    {kPilotHeadTop, -0.045f, 1.22f, 0.10f, 16},   // eyes
    {kPilotHeadTop, 0.045f, 1.22f, 0.10f, 17},
    {kPilotChest, -0.06f, 1.00f, 0.0f, 12},       // left arm
    {kPilotClavicleLeft, -0.20f, 1.00f, 0.0f, 1},
    {kPilotUpperArmLeft, -0.26f, 0.80f, 0.18f, 2},
    {kPilotForearmLeft, -0.22f, 0.86f, 0.42f, 3},
    {kPilotChest, 0.06f, 1.00f, 0.0f, 13},        // right arm
    {kPilotClavicleRight, 0.20f, 1.00f, 0.0f, 4},
    {kPilotUpperArmRight, 0.26f, 0.80f, 0.18f, 5},
    {kPilotForearmRight, 0.22f, 0.86f, 0.42f, 6},
    {kPilotPelvis, -0.12f, 0.48f, 0.0f, -1},      // legs
    {kPilotThighLeft, -0.12f, 0.45f, 0.40f, -1},
    {kPilotPelvis, 0.12f, 0.48f, 0.0f, -1},
    {kPilotThighRight, 0.12f, 0.45f, 0.40f, -1},
};

FcVector Position(int bone)
{
    return {kBones[bone].x, kBones[bone].y, kBones[bone].z};
}

// The rest pose has no rotations, so subtracting the parent's position is enough. The neck at
// height 1.05 under the chest at 0.85 gives an offset of 0.20 upward.
FcVector LocalOffset(int bone)
{
    const int p = kBones[bone].parent;
    return p < 0 ? Position(bone) : Position(bone) - Position(p);
}

// The distance to the bone's first child, or a short length for the ends.
float RestLength(int bone)
{
    // The first child is the one with the lowest bone number. The chest has the neck and both
    // clavicles as children, so its length is the 0.20 to the neck; a hand has no child and gets
    // 0.05.
    for (int c = 0; c < kPilotBoneCount; ++c) {
        if (kBones[c].parent == bone) {
            return LocalOffset(c).Length();
        }
    }
    return 0.05f;
}

// A transform envelope holding the rest placement, with the angle channel
// (6 heading, 7 pitch, 8 roll) swung out and back over length seconds.
FcTransformEnvelope Swing(const FcVector& offset, u32 channel, float angle, float length)
{
    FcTransformEnvelope e;
    e.InitialChannel[0] = offset.x;
    e.InitialChannel[1] = offset.y;
    e.InitialChannel[2] = offset.z;
    e.InitialChannel[3] = e.InitialChannel[4] = e.InitialChannel[5] = 1.0f;
    // A zero angle or a channel outside 6 to 8 adds no keys, and the envelope just holds the rest
    // placement. Bones that take no part in a gesture end up this way.
    if (channel >= 6 && channel < 9 && angle != 0.0f) {
        e.keyframes.count = 0;
        // The swing reaches its angle at 30 percent and holds it until 70 percent. A length of 2.5
        // gives keys at 0, 0.75, 1.75 and 2.5.
        const float times[4] = {0.0f, length * 0.3f, length * 0.7f, length};
        const float values[4] = {0.0f, angle, angle, 0.0f};
        for (u32 k = 0; k < 4; ++k) {
            FcTransformEnvelope::sKeyframeHeader key;
            key.time = times[k];
            e.keyframes.Add(key);
            e.Values.Add(values[k]);
        }
        // One animated channel means exactly one entry in Values per key. The mask has the bit of
        // that channel set, so channel 8 gives 256.
        e.channel_count = 1;
        e.channel_mask = static_cast<u16>(1u << channel);
    }
    return e;
}

// One gesture: a single bone turns on one angle channel while a single morph rises and falls with
// it over the same length.
struct sGesture {
    float length;
    int bone;
    u32 channel;
    float angle;
    u32 morph;   // row of kSamplePilotMorphs that the face shows
};

const sGesture kGestures[qcCharacter::kAnimations] = {
    {2.5f, kPilotUpperArmRight, 8, 2.2f, 4},   // wave: right arm up, smile
    {3.0f, kPilotUpperArmLeft, 8, -2.2f, 4},   // wave the other arm
    {2.0f, kPilotChest, 7, 0.5f, 3},           // bow over the bars, angry
    {2.0f, kPilotHead, 6, 0.8f, 5},            // look round, "ooo"
    {2.5f, kPilotUpperArmRight, 7, -1.6f, 8},  // fist forward
    {3.0f, kPilotHead, 7, -0.5f, 6},           // head back, "aah"
};

} // namespace

// A bone number outside the table gives a default vector instead of reading past the array.
FcVector SamplePilotBonePosition(int bone)
{
    return bone >= 0 && bone < kPilotBoneCount ? Position(bone) : FcVector{};
}

qcCharacter* MakeSamplePilot(FiModel* model)
{
    qcCharacter* pilot = qcCharacter::Create();
    if (pilot == nullptr) {
        return nullptr;
    }
    FcSceneNode* nodes[kPilotBoneCount] = {};
    FcBoneItem* items[kPilotBoneCount] = {};
    bool ok = true;
    // Children are linked at the head of their parent's list: link in reverse
    // so that the lists read in bone order.
    for (int b = 0; b < kPilotBoneCount && ok; ++b) {
        nodes[b] = FcSceneNode::Create();
        items[b] = FcBoneItem::Create();
        ok = nodes[b] != nullptr && items[b] != nullptr;
        if (!ok) {
            if (nodes[b] != nullptr) {
                nodes[b]->Destroy();
            }
            if (items[b] != nullptr) {
                items[b]->Destroy();
            }
            // Linking starts only after this loop, so the earlier nodes do not hang under the
            // pilot yet and have to be destroyed one by one.
            for (int c = b - 1; c >= 0; --c) {
                if (nodes[c]->p_parent == nullptr) {
                    nodes[c]->Destroy();
                }
            }
            pilot->Destroy();
            return nullptr;
        }
        nodes[b]->transform.translation = LocalOffset(b);
        items[b]->bone_index = static_cast<u8>(b);
        items[b]->rest_length = RestLength(b);
        items[b]->rest_transform.translation = Position(b);
        // The rest transform is a pure translation, so its inverse is simply the negated position.
        items[b]->inverse_rest_transform.translation = -Position(b);
        FiSceneNode::AddItem(nodes[b], items[b]);
    }
    // This is the reverse pass: the chest's children are linked as 12, 8, 3 and therefore read 3,
    // 8, 12. The pelvis has no parent row and goes under the pilot itself.
    for (int b = kPilotBoneCount - 1; b >= 0; --b) {
        const int p = kBones[b].parent;
        FiSceneNode::AddChild(p < 0 ? static_cast<FiSceneNode*>(pilot) : nodes[p], nodes[b]);
    }
    pilot->bones.SetCapacity(kPilotBoneCount);
    for (int b = 0; b < kPilotBoneCount; ++b) {
        pilot->bones.Add(items[b]);
    }
    pilot->active_bone_count = kPilotBoneCount;

    pilot->named_bone_indices.count = 0;
    // Slot 0 gets an entry too, so that a slot number can be used directly as the index. The -1
    // stays for slots that no bone claims.
    for (int s = 0; s <= qcCharacter::kMaxSlot; ++s) {
        pilot->named_bone_indices.Add(-1);
    }
    // Fills two maps that mirror each other: bone to slot, and slot to bone. The left hand is bone
    // 11 with slot 3, so entry 11 of the first holds 3 and entry 3 of the second holds 11.
    for (int b = 0; b < kPilotBoneCount; ++b) {
        pilot->indices_for_named_bones.Add(kBones[b].slot);
        if (kBones[b].slot >= 0) {
            pilot->named_bone_indices[static_cast<u32>(kBones[b].slot)] = static_cast<s8>(b);
        }
    }

    // Poses: 0 the rest pose; 1-8 the chest leaning toward eighths of a
    // turn; 9-13 the hands moved along the bars from full steer one way to
    // the other.
    for (u32 p = 0; p < qcCharacter::kPoses; ++p) {
        FcArray<FcTransform>& pose = pilot->poses[p];
        pose.count = 0;
        // Each pose starts as a full copy of the rest offsets, so the branches below change only
        // the bones that differ.
        for (int b = 0; b < kPilotBoneCount; ++b) {
            FcTransform t;
            t.translation = LocalOffset(b);
            pose.Add(t);
        }
        if (p >= 1 && p <= 8) {
            // The factor is an eighth of a turn in radians. Pose 1 leans toward +z about the axis
            // (1, 0, 0); pose 3 is a quarter turn on, leaning toward +x about (0, 0, -1).
            const float direction = static_cast<float>(p - 1) * 0.785398f;
            // Lean toward (sin d, 0, cos d): turn about the horizontal axis
            // across it.
            const FcVector axis{std::cos(direction), 0.0f, -std::sin(direction)};
            pose[kPilotChest].rotation.SetFromAxisAngle(axis, 0.35f);
        } else if (p >= 9) {
            // Poses 9 to 13 give -1, -0.5, 0, 0.5 and 1, so pose 11 equals the rest pose. The
            // hands move in opposite directions: at pose 13 the left one is 0.1 higher and the
            // right one 0.1 lower.
            const float steer = (static_cast<float>(p) - 11.0f) * 0.5f;
            pose[kPilotHandLeft].translation.y += 0.1f * steer;
            pose[kPilotHandRight].translation.y -= 0.1f * steer;
            pose[kPilotHandLeft].translation.z -= 0.04f * steer;
            pose[kPilotHandRight].translation.z += 0.04f * steer;
        }
    }

    // Names and values are added in step, so a morph's index is the same in both arrays and
    // matches the rows the gestures refer to.
    for (const char* name : kSamplePilotMorphs) {
        pilot->morph_crcs.Add(CrcOfName(name));
        pilot->morph_values.Add(0.0f);
    }
    for (u32 a = 0; a < qcCharacter::kAnimations; ++a) {
        const sGesture& g = kGestures[a];
        pilot->animation_lengths[a] = g.length;
        FcArray<FcTransformEnvelope>& animation = pilot->animations[a];
        // Every bone gets an envelope, moving or not, so that the bone number indexes the
        // animation directly.
        for (int b = 0; b < kPilotBoneCount; ++b) {
            animation.Add(Swing(LocalOffset(b), g.channel, b == g.bone ? g.angle : 0.0f, g.length));
        }
        FcArray<FcEnvelope>& morphs = pilot->morph_envelopes[a];
        // The bound must equal the length of kSamplePilotMorphs. A morph the gesture does not use
        // gets two zero keys; the chosen one rises to 1 and falls in time with the bone's swing.
        for (u32 m = 0; m < 10; ++m) {
            FcEnvelope e;
            e.AddKeyframe(0.0f, 0.0f);
            if (m == g.morph) {
                e.AddKeyframe(g.length * 0.3f, 1.0f);
                e.AddKeyframe(g.length * 0.7f, 1.0f);
            }
            e.AddKeyframe(g.length, 0.0f);
            e.changed = false;
            morphs.Add(e);
        }
    }
    if (model != nullptr) {
        pilot->models.Add(model);
    }
    // Called last, once the bones, slots, poses and animations are in place.
    pilot->PostLoad();
    return pilot;
}
