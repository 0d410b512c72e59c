/*
 * Registers the resource set's four arrays as fields and decides, through m_ownsObjects, whether
 * its scenes and shaders are destroyed with it.
 */
#include "gui/qcGUIResourceSet.h"

#include "graphics/interfaces/FiShader.h"
#include "graphics/textures/FtTextureReferenceArray.h"
#include "scene/nodes/FiSceneNode.h"

FC_DEFINE_CLASS(qcGUIResourceSet, FiObject, GetGameModule)
{
    FC_FIELD_AS(textures, FtTextureReferenceArray);
    FC_FIELD(models);
    FC_FIELD_AS(gallery_icons, FtTextureReferenceArray);
    FC_FIELD(shaders);
}

qcGUIResourceSet::qcGUIResourceSet(const qcGUIResourceSet& other)
    : FiObject(other), textures(other.textures), models(other.models), gallery_icons(other.gallery_icons),
      shaders(other.shaders), m_ownsObjects(false)
{
}

// Null models are expected: the media manager nulls each scene it takes and empties the shader
// array, so only what it left behind is destroyed.
qcGUIResourceSet::~qcGUIResourceSet()
{
    if (!m_ownsObjects) {
        return;
    }
    for (FiSceneNode* model : models) {
        if (model != nullptr) {
            model->Destroy();
        }
    }
    for (FiShader* shader : shaders) {
        if (shader != nullptr) {
            shader->Destroy();
        }
    }
}
