/*
 * Connects a blade proxy to the camera system and to one session record shared by all callers.
 * Each proxy has its own shot state and camera context, created as a pair and destroyed as a pair.
 * The context is refreshed from the shot state whenever it is asked for.
 */
#include "blades/BladeProxyLinks.h"

#include "blades/qcBladeProxy.h"
#include "cameras/items/qsCameraContext.h"
#include "cameras/qcCameraDirector.h"
#include "cameras/shots/qsShotState.h"

#include <new>

sProxySessionView& ProxySessionView()
{
    static sProxySessionView view;
    return view;
}

qcYoke* FindLocalControl(const qcBladeProxy& proxy)
{
    qcYoke* found = nullptr;
    const sProxySessionView& view = ProxySessionView();
    // The loop does not stop at a match: a proxy in slots 1 and 3 yields the control of slot 3.
    for (u32 i = 0; i < 4; ++i) {
        if (view.local_proxies[i] == &proxy) {
            found = view.local_controls[i];
        }
    }
    return found;
}

void CreateProxyCameraState(qcBladeProxy& proxy)
{
    // On exhausted memory these become null instead of throwing, so later users have to test both
    // pointers.
    proxy.shot_state = new (std::nothrow) qsShotState();
    proxy.own_context = new (std::nothrow) qsCameraContext();
}

void DestroyProxyCameraState(qcBladeProxy& proxy)
{
    delete proxy.shot_state;
    // Cleared so that a second call does nothing, as deleting null has no effect.
    proxy.shot_state = nullptr;
    delete proxy.own_context;
    proxy.own_context = nullptr;
}

void ResetProxyShot(qcBladeProxy& proxy)
{
    if (proxy.shot_state != nullptr) {
        proxy.shot_state->Reset();
    }
}

const qsCameraContext* GetDirectorContext()
{
    const qcCameraDirector* director = qcCameraDirector::Get();
    return director != nullptr && director->context.focus == nullptr ? &director->context : nullptr;
}

// The proxy is const but the context it points to is rewritten, so a pointer returned earlier
// shows the newest values too.
const qsCameraContext* GetOwnContext(const qcBladeProxy& proxy)
{
    if (proxy.own_context == nullptr || proxy.shot_state == nullptr) {
        return proxy.own_context;
    }
    // The proxy's cameras see its own shot: camera, targets and duration.
    proxy.own_context->camera = proxy.shot_state->camera;
    proxy.own_context->target = proxy.shot_state->target;
    proxy.own_context->second_target = proxy.shot_state->second_target;
    proxy.own_context->duration = proxy.shot_state->duration;
    proxy.own_context->shot_state = proxy.shot_state;
    return proxy.own_context;
}

qiCameraItem* DirectorFindCamera(const FcString& typeName, FiClass* requiredClass, qiProxy* target)
{
    qcCameraDirector* director = qcCameraDirector::Get();
    return director != nullptr ? director->FindCamera(typeName, requiredClass, target) : nullptr;
}
