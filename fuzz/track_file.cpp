// Track files can come from anywhere a content file can. The loader either
// refuses one with an error or hands over a track whose rings, lists and
// vertex indices hold together: every query below stays inside its arrays
// and comes to an end.
#include "core/files/FcMemoryInputFile.h"
#include "core/object/FiObject.h"
#include "sim/ai/qcAISegment.h"
#include "sim/ai/qsAISegmentCursor.h"
#include "sim/server/qcServerTrack.h"
#include "sim/track/TrackLoading.h"
#include "sim/track/qcCommonTrack.h"
#include "sim/track/qcTrackSegment.h"

#include <cstdint>
#include <initializer_list>
#include <cstdlib>

namespace {

void Exercise(qcCommonTrack& track)
{
    qcTrackSegment* first = track.GetFirstSegment();
    for (qcTrackSegment* segment : track.segments) {
        const qcAISegment* section = segment->GetFirstAISegment();
        FcVector middle;
        section->EvaluatePoint(0.5f, 0.5f, 0.5f, middle);
        FcVector p = middle;
        FindTrackSegment(p, first);

        qsTrackContact contact;
        FsRay ray{middle + FcVector{0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 50.0f};
        for (bool skip : {false, true}) {
            if (track.QueryContact(contact, ray, segment, skip)) {
                FcColour colour;
                track.GetContactColour(contact, 0, colour);
            }
        }
        FcArray<u32> touching;
        segment->collision_grid.CollectTouching({middle, 10.0f, 100.0f}, touching);

        qsAISegmentCursor cursor;
        cursor.p_segment = const_cast<qcAISegment*>(section);
        UpdateTrackCursor(cursor, middle);
        FindNearestAISegment(middle, cursor);
        cursor.p_segment = const_cast<qcAISegment*>(section);
        const float offsets[2] = {0.0f, 0.0f};
        PointAtTrackDistance(cursor, WrapTrackDistance(section->start_z + 0.01f), offsets, p);
    }
    BuildTrackEdgeCurves(track);
    qcCommonTrack* copy = CastObject<qcCommonTrack>(track.Clone());
    if (copy != nullptr) {
        copy->Destroy();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    FcMemoryInputFile file(data, static_cast<u32>(size));
    sTrackParts parts;
    FcString error;
    if (!ReadTrack(&file, "fuzz", nullptr, nullptr, parts, error)) {
        if (error.IsEmpty() || qcCommonTrack::GetCurrent() != nullptr) {
            std::abort();  // a refusal says why and leaves no track behind
        }
        return 0;
    }
    Exercise(*qcCommonTrack::GetCurrent());
    for (FiObject* part : {static_cast<FiObject*>(parts.server_track), parts.client_track}) {
        if (part != nullptr) {
            part->Destroy();
        }
    }
    ReleaseCommonTrack();
    return 0;
}
