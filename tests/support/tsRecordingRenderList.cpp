/*
 * Collects submitted models and flares in order; rendering turns the flares into recorded
 * positions, while submissions stay until the next frame begins.
 */
#include "tests/support/tsRecordingRenderList.h"

#include "graphics/interfaces/FsLensFlare.h"
#include "tests/support/tsRecordingModel.h"

FC_DEFINE_CLASS(tsRecordingRenderList, FiRenderList, GetRecordingGraphicsModule) {}

void tsRecordingRenderList::AddFlare(FsLensFlare* flare)
{
    // Null flares and those past the limit are dropped silently.
    if (flare != nullptr && flares.size() < kMaxFlares) {
        flares.push_back(flare);
    }
}

void tsRecordingRenderList::SubmitModel(FiRenderable* renderable, FiRenderContext* context)
{
    if (renderable != nullptr) {
        submissions.push_back(sSubmission{renderable, context});
    }
}

void tsRecordingRenderList::BeginFrame()
{
    submissions.clear();
    // The rendered positions are kept, so they add up across frames.
    flares.clear();
}

void tsRecordingRenderList::Render(const u32* visibleBits)
{
    for (const FsLensFlare* flare : flares) {
        // The flare is read only now, so it must outlive the call that added it.
        rendered_flares.push_back(flare->position);
    }
    flares.clear();
}
