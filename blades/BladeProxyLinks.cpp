#include "blades/BladeProxyLinks.h"

#include "blades/qcBladeProxy.h"

sProxySessionView& ProxySessionView()
{
    static sProxySessionView view;
    return view;
}

qcYoke* FindLocalControl(const qcBladeProxy& proxy)
{
    qcYoke* found = nullptr;
    const sProxySessionView& view = ProxySessionView();
    for (u32 i = 0; i < 4; ++i) {
        if (view.local_proxies[i] == &proxy) {
            found = view.local_controls[i];
        }
    }
    return found;
}

void CreateProxyCameraState(qcBladeProxy& proxy)
{
}

void DestroyProxyCameraState(qcBladeProxy& proxy)
{
}

void ResetProxyShot(qcBladeProxy& proxy)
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
