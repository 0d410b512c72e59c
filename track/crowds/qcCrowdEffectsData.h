#pragma once

#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"

class FiModel;
class FiSceneNode;
class FiShader;
class FiTextureImage;

// The crowd resources of one track ("crowd_resources.fab"): the quads'
// shader or texture, the flag and crowd models, and a small scene whose
// root's first child carries the camera flashes' lens flare first.
//
// It owns the shader, the models and the flare scene, and destroys them;
// the texture is left to whoever shares it. A copy shares the referenced
// objects with its source.
class qcCrowdEffectsData : public FiObject {
    FC_DECLARE_CLASS(qcCrowdEffectsData);

public:
    qcCrowdEffectsData() = default;
    qcCrowdEffectsData(const qcCrowdEffectsData& other) = default;
    ~qcCrowdEffectsData() override;

    FiShader* p_shader = nullptr;
    FiTextureImage* p_texture = nullptr;
    FcPOD32Array<FiModel*> flag_models;
    FcPOD32Array<FiModel*> crowd_models;
    FiSceneNode* p_flare_scene = nullptr;
};
