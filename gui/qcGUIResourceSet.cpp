#include "gui/qcGUIResourceSet.h"

#include "graphics/interfaces/FiShader.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "scene/nodes/FiSceneNode.h"

FC_DEFINE_CLASS(qcGUIResourceSet, FiObject, GetGameModule)
{
    FC_FIELD_AS(textures, FtTextureArray);
    FC_FIELD(models);
    FC_FIELD_AS(gallery_icons, FtTextureArray);
    FC_FIELD(shaders);
}

qcGUIResourceSet::qcGUIResourceSet(const qcGUIResourceSet& other)
    : FiObject(other), textures(other.textures), models(other.models), gallery_icons(other.gallery_icons),
      shaders(other.shaders), m_ownsObjects(false)
{
}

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

void FtTextureArray::Write(const void* object, FiOutputArchive& archive) const
{
    const Value& array = Member<Value>(object);
    archive.BeginBlock("FcArray");
    archive.Nat32(array.count);
    for (const FcResourcePtr& element : array) {
        archive.Object(FiTextureImage::GetStaticClass(), element.Get());
    }
    archive.EndBlock();
}

void FtTextureArray::Read(void* object, FiInputArchive& archive) const
{
    Value& array = Member<Value>(object);
    archive.FieldName(GetName());
    if (!archive.BeginBlock("FcArray")) {
        return;
    }
    u32 n = 0;
    archive.FieldName("item_count");
    archive.Nat32(&n);
    if (CheckReadCount(archive, n)) {
        if (n > array.capacity && !array.SetCapacity(n)) {
            archive.Fail("out of memory for the textures read");
        } else {
            for (u32 i = n; i < array.count; ++i) {
                array.items[i].Release();
            }
            array.count = n;
            for (u32 i = 0; i < n && !archive.Failed(); ++i) {
                archive.FieldName("item");
                ReadTextureImageReference(archive, array.items[i]);
            }
        }
    }
    archive.EndBlock();
}
