/*
 * Holds the state that cameras share and gives the field of view a starting key, so
 * GetFirstFieldOfView returns 1.0 on a newly constructed camera.
 */
#include "scene/items/FiCameraItem.h"

#include "scene/SceneModules.h"

FC_DEFINE_ABSTRACT_CLASS(FiCameraItem, FiSceneItem, GetSceneGraphModule)
{
    FC_FIELD(enabled);
    FC_FIELD_AS(field_of_view, FcEnvelopeField);
}

FiCameraItem::FiCameraItem()
{
    field_of_view.AddKeyframe(0.0f, 1.0f, FcEnvelope::kCurved);
    // Comes after the key is added, so a new camera starts with its envelope marked unchanged.
    field_of_view.changed = false;
}

FiCameraItem::FiCameraItem(const FiCameraItem& other) : FiSceneItem(other), enabled(other.enabled)
{
    // A constructor cannot return a failure, so the result is kept for CopiedWhole.
    m_copiedWhole = field_of_view.Assign(other.field_of_view);
}

float FiCameraItem::GetFirstFieldOfView() const
{
    return field_of_view.keyframes.count != 0 ? field_of_view.keyframes[0].value : 1.0f;
}
