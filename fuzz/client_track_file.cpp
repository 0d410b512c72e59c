// The client's part of a track file comes from the content volumes like the
// rest of the file, with its scene, skies and crowd markers as plain object
// references. The reader refuses a file with an error, leaving no track
// behind, or hands over a client track that takes proxies, runs its frames
// (ground probes, order, triggers), makes its sounds and is destroyed with
// everything it owns.
#include "blades/qcBladeProxy.h"
#include "core/files/FcMemoryInputFile.h"
#include "scene/nodes/FcVelocityNode.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"
#include "track/ClientTrackFiles.h"
#include "track/qcClientTrack.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FcMemoryInputFile file(data, static_cast<u32>(size));
    FcString error;
    qcClientTrack* track = ReadClientTrack(&file, "fuzz", error);
    if (track == nullptr) {
        if (error.IsEmpty() || qcCommonTrack::GetCurrent() != nullptr) {
            std::abort(); // a refusal says why and leaves no track behind
        }
        return 0;
    }
    track->SetName(FcString("fuzz"));
    track->CreateStaticSounds(nullptr);
    const qcCommonTrack* common = qcCommonTrack::GetCurrent();
    for (u32 i = 0; i < 3; ++i) {
        qcBladeProxy* blade = qcBladeProxy::Create();
        if (blade == nullptr) {
            continue;
        }
        blade->prediction = false;
        blade->p_avatar = FcVelocityNode::Create();
        const qcTrackSegment* first = common != nullptr ? common->GetFirstSegment() : nullptr;
        blade->display_state.position = first != nullptr ? first->bounding_sphere.position : FcVector{};
        blade->display_state.position.y += 3.0f * static_cast<float>(i);
        track->AddProxy(blade);
    }
    for (float dt : {0.02f, 0.0f, 0.02f}) {
        track->Update(dt);
    }
    track->RemoveProxy(track->proxies.count != 0 ? track->proxies.items[0] : nullptr);
    track->Destroy();
    ReleaseCommonTrack();
    return 0;
}
