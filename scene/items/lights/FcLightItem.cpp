#include "scene/items/lights/FcLightItem.h"

#include "core/maths/FcTransform.h"
#include "core/object/fields/FtRecord.h"
#include "scene/SceneModules.h"

FC_DEFINE_CLASS(FcLightItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(light);
}

FcLightItem::FcLightItem()
{
    light.type = 4;
    light.colour = FcColour{1.0f, 1.0f, 1.0f};
    light.range = 100.0f;
}

void FcLightItem::Update(FsSceneUpdateContext* context, float time_step)
{
    const FcTransform& world = *GetTransform();
    light.position = world.translation;
    // Row 2 of a rotation is the image of the local z axis.
    light.direction = world.rotation.Row(2);
}
