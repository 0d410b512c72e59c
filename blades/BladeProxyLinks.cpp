#include "blades/BladeProxyLinks.h"

#include "blades/qcBladeProxy.h"

void CreateProxyCameraState(qcBladeProxy& proxy)
{
}

void DestroyProxyCameraState(qcBladeProxy& proxy)
{
}

const qsCameraContext* GetDirectorContext()
{
    return nullptr;
}

qiCameraItem* DirectorFindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target)
{
    return nullptr;
}
