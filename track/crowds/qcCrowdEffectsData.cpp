/*
 * Registers the crowd resources' fields by name and, on destruction, destroys the shader, the
 * models and the flare scene.
 */
#include "track/crowds/qcCrowdEffectsData.h"

#include "graphics/interfaces/FiModel.h"
#include "graphics/interfaces/FiShader.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "scene/nodes/FiSceneNode.h"

FC_DEFINE_CLASS(qcCrowdEffectsData, FiObject, GetGameModule)
{
    FC_FIELD(p_shader);
    FC_FIELD(p_texture);
    FC_FIELD(flag_models);
    FC_FIELD(crowd_models);
    FC_FIELD(p_flare_scene);
}

qcCrowdEffectsData::~qcCrowdEffectsData()
{
    if (p_shader != nullptr) {
        p_shader->Destroy();
    }
    // Empty entries in the model lists are allowed and skipped. The texture is registered above
    // but not destroyed here.
    for (FiModel* model : flag_models) {
        if (model != nullptr) {
            model->Destroy();
        }
    }
    for (FiModel* model : crowd_models) {
        if (model != nullptr) {
            model->Destroy();
        }
    }
    if (p_flare_scene != nullptr) {
        p_flare_scene->Destroy();
    }
}
