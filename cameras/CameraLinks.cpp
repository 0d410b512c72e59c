#include "cameras/CameraLinks.h"

// Until the blade proxy and the client session exist in this tree, their
// answers here are those of a proxy at rest at the origin and of no client.

FcVector GetProxyVelocity(qiProxy*)
{
    return {};
}

FcVector GetProxyPosition(qiProxy*)
{
    return {};
}

FcQuaternion GetProxyOrientation(qiProxy*)
{
    return {};
}

const qsAISegmentCursor* GetProxyTrackPosition(qiProxy*)
{
    return nullptr;
}

qiCameraProvider* GetProxyCameraProvider(qiProxy*)
{
    return nullptr;
}

qcBladeProxy* AsBladeProxy(qiProxy*)
{
    return nullptr;
}

qiProxy* AsProxy(qcBladeProxy*)
{
    return nullptr;
}

float GetBladeGlance(const qcBladeProxy*)
{
    return 0.0f;
}

float GetBladeDamage(const qcBladeProxy*)
{
    return 0.0f;
}

float GetBladeRpm(const qcBladeProxy*)
{
    return 0.0f;
}

bool HasBladeFinished(const qcBladeProxy*)
{
    return false;
}

FcVector GetBladeReferenceUp(const qcBladeProxy*)
{
    return {0.0f, 1.0f, 0.0f};
}

qcClient* GetTrackClient(qcClientTrack*)
{
    return nullptr;
}

u32 GetTrackProxies(qcClientTrack*, qiProxy**, u32)
{
    return 0;
}

namespace {
bool s_cameraShake = true;
}

bool IsCameraShakeOn()
{
    return s_cameraShake;
}

void SetCameraShakeOn(bool on)
{
    s_cameraShake = on;
}
