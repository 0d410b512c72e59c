#pragma once

class FcString;
class FiClass;
class qcBladeProxy;
class qiCameraItem;
class qiProxy;
struct qsCameraContext;

// Where the blade proxy meets the camera system and the client session:
// kept in one place, so that the proxy's own code reads plainly.

// The proxy's own shot state and camera context, made and destroyed with it.
void CreateProxyCameraState(qcBladeProxy& proxy);
void DestroyProxyCameraState(qcBladeProxy& proxy);
// The director's context while the director has no focus blade; else null.
const qsCameraContext* GetDirectorContext();
// The director's camera of that name and class; null without a director.
qiCameraItem* DirectorFindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target);
