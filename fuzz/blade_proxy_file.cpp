// A blade's proxy file comes from the content volumes; its avatar scene and
// pilot are plain object references. The reader refuses a file with an
// error, leaving nothing behind, or hands over a proxy that takes states,
// shows them frame by frame on a track and is destroyed with its scene.
#include "blades/BladeProxyFiles.h"
#include "blades/qcBladeProxy.h"
#include "core/files/FcMemoryInputFile.h"
#include "scene/nodes/FcSceneNode.h"
#include "track/qcClientTrack.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const u32 before = qcBladeProxy::GetLiveCount();
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString error;
    qcBladeProxy* proxy = ReadBladeProxyFile(&file, "fuzz.fab", error);
    if (proxy == nullptr) {
        if (error.IsEmpty() || qcBladeProxy::GetLiveCount() != before) {
            std::abort(); // a refusal says why and leaves nothing behind
        }
        return 0;
    }
    qcClientTrack* track = qcClientTrack::Create();
    if (track != nullptr) {
        track->p_scene = FcSceneNode::Create();
        track->AddProxy(proxy);
    }
    qsBladeState state;
    for (u32 i = 0; i < 6; ++i) {
        state.position.z = static_cast<float>(i);
        state.velocity.z = 50.0f;
        proxy->ReceiveState(state, 0.05f * static_cast<float>(i));
        const float frame[2] = {0.02f, 50.0f};
        proxy->Update(frame);
        proxy->UpdateHover();
    }
    proxy->SetCharacterVisible(false);
    proxy->SetCharacterVisible(true);
    if (track != nullptr) {
        track->Destroy(); // the proxy goes with the track
    } else {
        proxy->Destroy();
    }
    if (qcBladeProxy::GetLiveCount() != before) {
        std::abort();
    }
    return 0;
}
