#pragma once

#include "core/envelopes/FcEnvelope.h"
#include "core/object/fields/FtRecord.h"
#include "scene/items/FiSceneItem.h"

struct FsCameraFrame;

// Field type of an envelope member: FcEnvelope's own serialisers, no text
// form, type name "unknown".
using FcEnvelopeField = FtRecord<FcEnvelope>;

// The base of every camera that can be placed in a scene, the engine's own
// and the game's. enabled tells whether the camera may be chosen as a view;
// field_of_view is its full angle in radians, as an envelope over time.
class FiCameraItem : public FiSceneItem {
    FC_DECLARE_ABSTRACT_CLASS(FiCameraItem);

public:
    // The camera's view for this frame. context is the caller's own record
    // (the game's camera director passes its camera context), handed through
    // untouched.
    virtual void GetViewTransform(FsCameraFrame& out, const void* context) = 0;

    // False when the copy constructor could not copy the field of view's
    // keys (FcCloneObject then destroys the copy).
    bool CopiedWhole() const { return m_copiedWhole; }

    // The value of the first key of field_of_view, which a camera that does
    // not animate its angle uses at any time; 1.0 when the envelope has no
    // key.
    float GetFirstFieldOfView() const;

    bool enabled = true;
    FcEnvelope field_of_view;

protected:
    // Enabled, and a field of view of one curved key: time 0, value 1.0.
    FiCameraItem();
    // Detached; enabled and the keys of field_of_view copied.
    FiCameraItem(const FiCameraItem& other);

private:
    bool m_copiedWhole = true;
};
