#pragma once

// What the cameras read of the blade proxies, the client track and the
// settings, gathered here so that the rest of the camera code needs no other
// subsystem's details.

#include "core/maths/FcMatrix3x3.h"
#include "core/maths/FcQuaternion.h"

class qcBladeProxy;
class qcClientTrack;
class qiCameraProvider;
class qiProxy;
class qsShotState;
struct qsAISegmentCursor;

// The proxy's world velocity, position and orientation; zero, zero and the
// identity for null.
FcVector GetProxyVelocity(qiProxy* proxy);
FcVector GetProxyPosition(qiProxy* proxy);
FcQuaternion GetProxyOrientation(qiProxy* proxy);
// The proxy's track cursor (null for null).
const qsAISegmentCursor* GetProxyTrackPosition(qiProxy* proxy);
// The proxy's own camera provider (the blade's scene, then the director).
qiCameraProvider* GetProxyCameraProvider(qiProxy* proxy);

// The proxy as a blade proxy (its class or a derived one), else null.
qcBladeProxy* AsBladeProxy(qiProxy* proxy);
qiProxy* AsProxy(qcBladeProxy* blade);
// Of a blade proxy: the glance (-1 to 1), damage and engine rpm, whether
// its race is finished, and its reference up vector.
float GetBladeGlance(const qcBladeProxy* blade);
float GetBladeDamage(const qcBladeProxy* blade);
float GetBladeRpm(const qcBladeProxy* blade);
bool HasBladeFinished(const qcBladeProxy* blade);
FcVector GetBladeReferenceUp(const qcBladeProxy* blade);

// The proxies a client track shows, in its order, at most capacity of them;
// the count written.
u32 GetTrackProxies(qcClientTrack* track, qiProxy** out, u32 capacity);

// The current player's camera-shake setting (on unless switched off).
bool IsCameraShakeOn();
void SetCameraShakeOn(bool on);

// The chosen in-game camera (the shot of the in-game list) of the player
// settings of a view: views 0 to 3 have a record each, any other view uses
// the current player's (the first).
u32 GetChosenCamera(u32 view);
void SetChosenCamera(u32 view, u32 shot);

// Of a blade proxy: whether it was destroyed; its destroyed-blade timer;
// the trail effects of its scene hidden or shown; its event timers cleared
// (all nothing for null).
bool IsBladeDestroyed(const qcBladeProxy* blade);
float GetDestroyedBladeTimer(const qcBladeProxy* blade);
void SetDestroyedBladeTimer(qcBladeProxy* blade, float seconds);
void SetBladeTrailsEnabled(qcBladeProxy* blade, bool enabled);
void ResetBladeEventTimers(qcBladeProxy* blade);
// A blade proxy's own shot state (null for null) and its player index.
qsShotState* GetBladeShotState(qcBladeProxy* blade);
u32 GetBladePlayerIndex(const qcBladeProxy* blade);
