/*
 * Puts up the title screen and waits for a player. The constructor lists the background films and
 * loads the logo; each entry queues the next film, starts the menu music and zeroes the idle
 * clock. Update runs that clock and starts a replay when it reaches kAttractDelay, while Render
 * draws the logo and the blinking prompt over a playing film. OnAccept stores the player's port
 * and then pushes the profile screen. background_index and attract_index survive between entries,
 * so that films and recordings take turns.
 */
#include "screens/frontend/qcStartScreen.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "client/session/qsReplayRequest.h"
#include "core/files/FcFileVolumeList.h"
#include "core/files/FiFileVolume.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "graphics/twod/FcFont.h"
#include "gui/GameRegion.h"
#include "gui/GuiSprites.h"
#include "gui/PromptButtons.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "gui/qsScreenMetrics.h"
#include "screens/progress/qcProgress.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/resource/FiResource.h"
#include "services/sound/FcMusicPlayer.h"
#include "services/sound/FiSoundDevice.h"
#include "widgets/bars/qcTitleWidget.h"
#include "client/input/qiInputController.h"

FC_DEFINE_CLASS(qcStartScreen, qcScreenBase, GetGameModule) {}

qcStartScreen::qcStartScreen()
{
    // Japan and the rest of the world share the eu film and logo; any other region gets the us
    // pair.
    const u32 region = GetGameRegion();
    const bool world = region == kRegionJapan || region == kRegionRestOfWorld;
    background_videos.Add(FcString("loop"));
    background_videos.Add(FcString("options"));
    background_videos.Add(FcString(world ? "eu_gallery" : "us_gallery"));
    background_videos.Add(FcString("multiplay"));
    logo_texture = LoadResource(FiTextureImage::GetStaticClass(),
                                world ? "graphics/gui/quintavale_eu_logo.fab" : "graphics/gui/quintavale_logo.fab");
}

void qcStartScreen::OnEnter(qcGUIVideoQueue* videos)
{
    // The index below moves on even when the queue is too full to take the film, so a film can
    // lose its turn. With four films, index 3 plays "multiplay" and then wraps to 0.
    if (videos != nullptr && videos->count <= 5 && background_videos.count != 0) {
        const FcString name = FcString("videos/") + background_videos[background_index % background_videos.count];
        videos->Enqueue(false, name, 1, 1);
    }
    if (background_videos.count != 0) {
        background_index = (background_index + 1) % background_videos.count;
    }
    if (p_gui != nullptr) {
        // A port of -1 means that no controller has been chosen; OnAccept tests for it, so an
        // earlier player's lock must not survive the entry.
        p_gui->locked_port = -1;
        p_gui->locked_record = nullptr;
    }
    FcMusicPlayer::Get().Play(0, FcString("gui_music"), FcString("audio/gui"));
    idle_time = 0.0f;
}

void qcStartScreen::Update(float dt, int state, float fade)
{
    qiScreen::Update(dt, state, fade);
    idle_time += dt;
    if (idle_time >= kAttractDelay) {
        // Zeroed before the attempt: if no replay can start, the next try comes a full delay later
        // and not on the next frame.
        idle_time = 0.0f;
        StartAttractMode();
    }
}

void qcStartScreen::Render(float dt, int state, float fade)
{
    const qcGUIVideoQueue* videos = p_gui != nullptr ? p_gui->video_queue : nullptr;
    // Until a film plays nothing is drawn, the base class's part included, and the blink clock
    // stands still.
    if (videos == nullptr || videos->playing == 0) {
        return;
    }
    const qsScreenMetrics& metrics = qsScreenMetrics::Get();
    FcFont* font = GetGameFonts().Get(2);
    if (font != nullptr) {
        font->colour[3] = fade;
    }
    if (auto* logo = static_cast<FiTextureImage*>(logo_texture.Get())) {
        const float w = static_cast<float>(logo->GetWidth());
        const float h = static_cast<float>(logo->GetHeight());
        // Centres the logo: on a screen 1280 wide, a logo 400 wide starts at 640 - 200 = 440.
        const float left = static_cast<float>(metrics.width) / 2.0f - w / 2.0f;
        const float top = static_cast<float>(metrics.display_mode.safe_top) + 20.0f;
        DrawFadedQuad(0, logo, left, top, w, h, fade, 1.0f, 1.0f, 1.0f);
    }
    blink_time += dt;
    // The excess over kBlinkTime is dropped, so a single long frame toggles the prompt once and
    // never several times.
    if (blink_time > kBlinkTime) {
        prompt_visible = !prompt_visible;
        blink_time = 0.0f;
    }
    if (prompt_visible && font != nullptr) {
        const FcUnicodeString text =
            FcUnicodeString::FromString(PromptText());
        // A safe bottom of 0 counts as not set and the full height stands in: at 720 rows the
        // prompt is then drawn at 650.
        const float bottom = metrics.display_mode.safe_bottom != 0 ? static_cast<float>(metrics.display_mode.safe_bottom)
                                                                    : static_cast<float>(metrics.height);
        font->DrawTextW(static_cast<float>(metrics.width) / 2.0f, bottom - 70.0f, text.GetChars(), 8);
    }
    qiScreen::Render(dt, state, fade);
}

int qcStartScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        if (online->GetSilentSignInState() != nullptr && online->GetSilentSignInState()->sign_in_allowed != 0) {
            online->BeginSilentSignIn();
            qcTitleWidget::BeginSignInNotice();
        }
    }
    if (p_gui != nullptr) {
        // The GUI locked the first controller that pressed while this screen
        // is in the history; its port chooses the player settings.
        if (p_gui->locked_port >= 0) {
            qcProgress::GetProgressDatabase().player_index = static_cast<u32>(p_gui->locked_port);
        }
        p_gui->PushScreen(qcGUI::kScreenProfile, false);
        p_gui->space_warning_switch = true;
    }
    return 0;
}

void qcStartScreen::ListAttractRecordings(FcArray<FcString>& paths)
{
    for (FcFileVolumeList::Node* node = FcFileVolumeList::Instance().GetHead(); node != nullptr;
         node = node->Next()) {
        if (node->value != nullptr) {
            node->value->ListFiles("attract/", "fab", paths);
        }
    }
}

bool qcStartScreen::StartAttractMode()
{
    FcArray<FcString> recordings;
    ListAttractRecordings(recordings);
    if (recordings.count == 0) {
        return false;
    }
    // The list is read afresh on each call and may have shrunk since the index was stored: index 4
    // with three recordings starts again at 0.
    if (attract_index >= recordings.count) {
        attract_index = 0;
    }
    qsReplayRequest request;
    request.name = FcUnicodeString::FromString(recordings[attract_index]);
    request.from_file = 1;
    request.attract = 1;
    request.port = -1;
    // Moves on before the client is checked, so a start that fails still uses up this recording's
    // turn.
    attract_index = (attract_index + 1) % recordings.count;
    qcClientApp* app = GetClientApp();
    // Tested while the menus still stand, so that without a client the front end is not left for a
    // race that cannot begin.
    if (app == nullptr || app->client == nullptr) {
        return false;
    }
    LeaveFrontEndForRace(p_gui);
    return app->client->PlayReplay(request);
}

FcString qcStartScreen::PromptText()
{
    return WithPromptButtons(GetLocalisedStringRegistry().Lookup(FcString("gui_press_start")));
}
