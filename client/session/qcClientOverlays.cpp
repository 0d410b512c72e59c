// The post-processing of the views and what is drawn over them.
#include "client/session/qcClient.h"

#include "core/string/FcString.h"

void qcClient::ApplyPostProcessing() {}

void qcClient::DrawOverlays(const qsDisplayMode&)
{
    if (state >= kStateWaiting && state <= kStateLoadReported) {
        DrawLoadingScreen(FcString::GetEmpty(), true, settings.time_trial != 0 ? 6 : 1);
    } else if (state >= kStateIntro && state <= kStateFinished) {
        overview.Draw(last_keyframe, blade_places, lap_count, state >= kStateRacing);
    }
}
