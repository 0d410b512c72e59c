/*
 * Keeps what the proxies have in common: a name, the track they are on, a track segment and an
 * avatar node. The track and the avatar are raw pointers that start null; SetTrack fills in the
 * first, and the destructor releases both in a fixed order.
 */
#include "blades/qiProxy.h"

#include "scene/nodes/FiSceneNode.h"
#include "sim/track/qcCommonTrack.h"
#include "track/qcClientTrack.h"

FC_DEFINE_ABSTRACT_CLASS(qiProxy, FiObject, GetGameModule)
{
    FC_FIELD(p_track);
    FC_FIELD(p_avatar);
    FC_FIELD(prediction);
}

qiProxy::qiProxy(const qiProxy& other) : FiObject(other), qiCameraProvider(other), prediction(other.prediction), name(other.name)
{
}

qiProxy::~qiProxy()
{
    // The track is left while p_avatar is still set, because the track is what unlinks the avatar.
    if (p_track != nullptr) {
        p_track->RemoveProxy(this);
        p_track = nullptr;
    }
    if (p_avatar != nullptr) {
        FiSceneNode* avatar = p_avatar;
        p_avatar = nullptr;
        if (avatar->p_parent != nullptr) {
            FiSceneNode::RemoveChild(avatar->p_parent, avatar);
        }
        avatar->Destroy();
    }
}

void qiProxy::SetName(const FcString& newName)
{
    // FcString assignment takes the new reference before dropping the old,
    // so naming a proxy with its own name keeps the text alive.
    name = newName;
}

void qiProxy::SetTrack(qcClientTrack* track)
{
    p_track = track;
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    // The segment comes from the current common track, not from the argument, so detaching with
    // null resets it too.
    segment = common != nullptr ? common->GetFirstSegment() : nullptr;
}

void qiProxy::PlaceAvatar(const FcQuaternion& orientation, const FcVector& position, const FcVector& velocity)
{
    if (p_avatar == nullptr) {
        return;
    }
    FcTransform* local = p_avatar->GetTransform();
    local->translation = position;
    orientation.ToMatrix(local->rotation);
    p_avatar->SetVelocity(velocity);
}
