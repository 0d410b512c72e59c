/*
 * Plays the region's start-up films and then moves on to the start screen. OnEnter fills the video
 * queue, Update pushes the start screen once nothing is queued or playing, and OnAccept stops the
 * film. They share elapsed_time, which Update advances and which entry and each skip set back to
 * zero.
 */
#include "screens/frontend/qcLogoScreen.h"

#include "gui/GameRegion.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "services/sound/FcMusicPlayer.h"

FC_DEFINE_CLASS(qcLogoScreen, qcScreenBase, GetGameModule) {}

namespace {

const qcLogoScreen::sFilm kAmericanFilms[] = {
    {"videos/us_legal", false}, {"videos/brio", true}, {"videos/tinfrog", true},
    {"videos/us_intro", true},  {"videos/esrb", true},
};
const qcLogoScreen::sFilm kWorldFilms[] = {
    {"videos/eu_legal", false},
    {"videos/brio", true},
    {"videos/halcyon", true},
    {"videos/eu_intro", true},
};

} // namespace

u32 qcLogoScreen::GetFilms(u32 region, const sFilm*& films)
{
    // Japan shares the list of the rest of the world; every other region value gets the American
    // one.
    if (region == kRegionJapan || region == kRegionRestOfWorld) {
        films = kWorldFilms;
        return sizeof(kWorldFilms) / sizeof(kWorldFilms[0]);
    }
    films = kAmericanFilms;
    return sizeof(kAmericanFilms) / sizeof(kAmericanFilms[0]);
}

void qcLogoScreen::OnEnter(qcGUIVideoQueue* videos)
{
    FcMusicPlayer::Get().StopAll();
    const sFilm* films = nullptr;
    const u32 count = GetFilms(GetGameRegion(), films);
    for (u32 i = 0; i < count && videos != nullptr; ++i) {
        // A film that finds more than five in the queue is dropped without notice, which limits
        // how long a region's list can usefully grow.
        if (videos->count <= 5) {
            videos->Enqueue(false, FcString(films[i].name), 0, films[i].interruptible ? 1 : 0);
        }
    }
    elapsed_time = 0.0f;
}

void qcLogoScreen::OnLeave(qcGUIVideoQueue* videos)
{
    if (videos != nullptr) {
        videos->Stop();
    }
}

void qcLogoScreen::Update(float dt, int state, float fade)
{
    qcGUIVideoQueue* videos = p_gui != nullptr ? p_gui->video_queue : nullptr;
    // A missing queue counts as finished, so the program cannot get stuck on this screen when
    // there is no video.
    if (p_gui != nullptr && (videos == nullptr || (videos->count == 0 && videos->playing == 0))) {
        p_gui->PushScreen(qcGUI::kScreenStart, true);
    }
    qiScreen::Update(dt, state, fade);
    elapsed_time += dt;
}

int qcLogoScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    // A press 0.5 seconds after a skip is refused, one at 0.7 goes on to the queue. This keeps
    // quick repeated presses from running through several films.
    if (elapsed_time < kSkipGate) {
        return 2;
    }
    qcGUIVideoQueue* videos = p_gui != nullptr ? p_gui->video_queue : nullptr;
    // When Stop refuses, the time is not set back, so the next press is tried without a new wait.
    if (videos == nullptr || videos->Stop()) {
        elapsed_time = 0.0f;
        return 0;
    }
    return 2;
}
