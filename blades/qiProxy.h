#pragma once

#include "cameras/items/qiCameraProvider.h"
#include "core/maths/FcQuaternion.h"
#include "core/maths/FcVector.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcString.h"
#include "sim/ai/qsAISegmentCursor.h"

class FiSceneNode;
class qcClientTrack;
class qcTrackSegment;
struct qsCameraContext;

// The base of every client-side mirror of an object the race server
// simulates (the racing blades, the debris of an exploded blade). A proxy
// owns one scene node, its avatar, which the track it is shown on links
// under the track's scene; the track updates it once a frame, and the
// cameras ask it where it is.
class qiProxy : public FiObject, public qiCameraProvider {
    FC_DECLARE_ABSTRACT_CLASS(qiProxy);

public:
    void SetName(const FcString& name) override;
    const FcString& GetName() const override { return name; }
    // Leaves the track it is on, then destroys its avatar (unlinked first).
    ~qiProxy() override;

    // frame points at {dt, 1/dt}; 1/dt is the largest float when dt is 0.
    virtual void Update(const float* frame) = 0;
    virtual const qsCameraContext* GetCameraContext() const = 0;
    virtual const FcVector* GetVelocity() const = 0;
    virtual const FcVector* GetPosition() const = 0;
    virtual const FcQuaternion* GetOrientation() const = 0;
    // Its lap distance is what the track cameras test.
    virtual qsAISegmentCursor* GetTrackPosition() = 0;
    virtual void UpdateHover() = 0;
    // Stores the track (null detaches) and starts the proxy on the common
    // track's first segment. The avatar is linked and unlinked by the track.
    virtual void SetTrack(qcClientTrack* track);

    // Writes the pose into the avatar's local transform and its velocity.
    void PlaceAvatar(const FcQuaternion& orientation, const FcVector& position, const FcVector& velocity);

    qcClientTrack* p_track = nullptr;
    qcTrackSegment* segment = nullptr;
    FiSceneNode* p_avatar = nullptr;
    // Stored in proxy files; nothing reads it. A constructed proxy says no.
    bool prediction = false;
    FcString name;

protected:
    qiProxy() = default;
    // A copy never shares what the source owns: no track, no avatar.
    qiProxy(const qiProxy& other);
    qiProxy& operator=(const qiProxy&) = delete;
};
