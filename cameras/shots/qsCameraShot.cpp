/*
 * Fills a shot record in place, for a named camera through Set or for the generated one through
 * SetGenerated. Both overwrite the fields except that Set leaves preset, so a record used again
 * hands on the preset of its last generated shot.
 */
#include "cameras/shots/qsCameraShot.h"

#include "core/object/FcModuleRegistry.h"

void qsCameraShot::Set(FiClass* cls, const char* type, const char* text, float seconds, u32 first, u32 second,
                       bool own, s32 source)
{
    camera_class = cls;
    type_name = FcString(type);
    description = FcString(text);
    duration = seconds;
    first_target = first;
    second_target = second;
    own_provider = own ? 1 : 0;
    source_list = source;
    block = qsGeneratedCameraBlock{};
    block.camera_space = qsGeneratedCameraBlock::kTrackSpace;
    block.shot_kind = qsGeneratedCameraBlock::kNoShake;
    block.framing_size = 0.25f;
    block.second_framing_size = 0.0f;
}

void qsCameraShot::SetGenerated(const char* text, const qsGeneratedCameraBlock& parameters, u32 preset_index,
                                float seconds, bool blade, u32 first, u32 second, bool own, s32 kind)
{
    camera_class = FcModuleRegistry::Instance()->FindClass("qcGeneratedCam");
    type_name = FcString(blade ? "CAM_GeneratedBlade" : "CAM_GeneratedTrack");
    description = FcString(text);
    duration = seconds;
    first_target = first;
    second_target = second;
    own_provider = own ? 1 : 0;
    source_list = -1;
    block = parameters;
    block.shot_kind = blade ? qsGeneratedCameraBlock::kBladeShake : qsGeneratedCameraBlock::kTrackShake;
    // Runs after the default is stored, so 0 turns a track shot's shake off while -1 keeps it.
    if (kind != -1) {
        block.shot_kind = static_cast<u32>(kind);
    }
    preset = preset_index;
}

bool qsCameraShot::IsRandom() const
{
    // The type name alone decides; source_list is not looked at.
    return type_name == FcString(kRandomType);
}
