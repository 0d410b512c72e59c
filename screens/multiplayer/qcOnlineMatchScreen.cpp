/*
 * Runs the match search menu as a set of pages chosen by the page field. On the main and settings
 * pages, input goes to the tape menu, whose entries call back into this class; on the edit pages,
 * OnDirection changes the skill, track or player value in place. OnAccept saves the three values
 * before the tape acts, so OnBack can cancel an edit. Both ways of searching end by filling
 * qsScreenHandOver::sSearchRequest and pushing the session browser, in that order.
 */
#include "screens/multiplayer/qcOnlineMatchScreen.h"

#include "client/app/qcClientApp.h"
#include "graphics/interfaces/FiGraphicsDevice.h"
#include "graphics/twod/FcFont.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/base/tcScreenAction.h"
#include "gui/qcDisplayMaps.h"
#include "server/race/qiClientOnlineManager.h"
#include "widgets/bars/qcTitleWidget.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <cstdio>
#include <cstring>

FC_DEFINE_CLASS(qcOnlineMatchScreen, qcScreenBase, GetGameModule) {}

// Indexed by the skill value, 0 to 3, with 0 for any. The entries are text keys that are looked up
// when drawn.
const char* const qcOnlineMatchScreen::sSkillNames[kMaxSkill + 1] = {
    "online_optimatch_any", "online_match_novaris", "online_match_altaris", "online_match_quintavale"};

namespace {

// Static, so the pointers given to the tape's entries stay valid after the tape is cleared, even
// while one of these actions is running.
tcScreenAction<qcOnlineMatchScreen, &qcOnlineMatchScreen::StartQuickMatch> s_quick;
tcScreenAction<qcOnlineMatchScreen, &qcOnlineMatchScreen::ShowOptiMatchSettings> s_settings;
tcScreenAction<qcOnlineMatchScreen, &qcOnlineMatchScreen::EditSkill> s_skill;
tcScreenAction<qcOnlineMatchScreen, &qcOnlineMatchScreen::EditTrack> s_track;
tcScreenAction<qcOnlineMatchScreen, &qcOnlineMatchScreen::EditPlayers> s_players;
tcScreenAction<qcOnlineMatchScreen, &qcOnlineMatchScreen::FindOptiMatch> s_find;

constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kShade = 0.4f;
constexpr float kPictureSize = 64.0f;

// Matches "strip" anywhere in the key and in any case, so "Track_Strip_2" counts. OnEnter leaves
// such tracks out of the choices.
bool IsStripKey(const FcString& key)
{
    FcString lower = key;
    lower.ToLower();
    return std::strstr(lower.GetChars(), "strip") != nullptr;
}

void DrawPicture(u32 picture, float x, float y)
{
    if (qcGUIMediaManager* media = GetGUIMediaManager()) {
        media->DrawIcon(picture, x, y, kPictureSize, kPictureSize, 1.0f, 1.0f, 1.0f, 1.0f, 0);
    }
}

void DrawLabel(FcFont& font, float x, float y, const FcString& text, u32 flags)
{
    const FcUnicodeString wide = FcUnicodeString::FromString(text);
    font.DrawTextW(x, y, wide.GetChars(), flags);
}

}  // namespace

qcOnlineMatchScreen::qcOnlineMatchScreen()
{
    tape_widget = qcTapeMenuWidget::Create();
    if (tape_widget != nullptr) {
        tape_widget->p_screen = this;
        tape_widget->hint_accept = FcString("gui_select");
        tape_widget->hint_back = FcString("gui_back");
        tape_widget->hint_extra = FcString();
        widgets.Add(tape_widget);
    }
    // The title is kept out of widgets: Render draws it itself, and Update does not reach it.
    title_widget = qcTitleWidget::Create();
    if (title_widget != nullptr) {
        title_widget->p_screen = this;
        title_widget->SetText(FcString("multi_join_game"));
    }
}

// A copy shares the widgets without owning them, so its destructor does not destroy them. Their
// p_screen still points to the screen that made them, and the copy must not use them after that
// screen has gone.
qcOnlineMatchScreen::qcOnlineMatchScreen(const qcOnlineMatchScreen& other)
    : qcScreenBase(other),
      tape_widget(other.tape_widget),
      title_widget(other.title_widget),
      page(other.page),
      track_choice(other.track_choice),
      skill(other.skill),
      players(other.players),
      saved_track_choice(other.saved_track_choice),
      saved_skill(other.saved_skill),
      saved_players(other.saved_players),
      track_choices(other.track_choices),
      m_ownsWidgets(false)
{
}

qcOnlineMatchScreen::~qcOnlineMatchScreen()
{
    widgets.count = 0;
    if (m_ownsWidgets) {
        if (tape_widget != nullptr) {
            tape_widget->Destroy();
        }
        if (title_widget != nullptr) {
            title_widget->Destroy();
        }
    }
    tape_widget = nullptr;
    title_widget = nullptr;
}

void qcOnlineMatchScreen::OnEnter(qcGUIVideoQueue* videos)
{
    qcNetworkWiring::QueueFilm(videos);
    BuildMatchMenu();
    page = kMainPage;
    track_choices.count = 0;
    // Choice 0 must be the "any" entry, since ChosenTrack takes index 0 to mean no track. The real
    // tracks start at 1, in map order.
    track_choices.Add(qcNetworkWiring::Text("online_optimatch_any"));
    const qcDisplayMaps::tTrackMap& map = qcDisplayMaps::TrackMap();
    for (auto it = map.Begin(); it.node != nullptr; map.Next(it)) {
        if (!IsStripKey(it.node->value.name_key)) {
            track_choices.Add(it.node->value.name_key);
        }
    }
    // The choices may have shrunk since the value was chosen.
    if (track_choice >= track_choices.count) {
        track_choice = 0;
    }
}

// Also serves OnBack on the way out of the settings page. It does not set page, so its callers do.
void qcOnlineMatchScreen::BuildMatchMenu()
{
    widgets.count = 0;
    if (tape_widget == nullptr) {
        return;
    }
    widgets.Add(tape_widget);
    tape_widget->Clear();
    AddTapeMenuItem(*tape_widget, 114, &s_quick, "online_quickmatch", "online_quickmatch_sub", "", "", 3);
    AddTapeMenuItem(*tape_widget, 114, &s_settings, "online_optimatch", "online_optimatch_sub", "", "", 3);
    tape_widget->ShowSelected();
}

bool qcOnlineMatchScreen::ShowOptiMatchSettings()
{
    page = kSettingsPage;
    if (tape_widget != nullptr) {
        tape_widget->Clear();
        AddTapeMenuItem(*tape_widget, 39, &s_skill, "online_optimatch_skill", "online_optimatch_skill_sub", "", "", 3);
        AddTapeMenuItem(*tape_widget, 80, &s_track, "online_optimatch_track", "online_optimatch_track_sub", "", "", 3);
        AddTapeMenuItem(*tape_widget, 26, &s_players, "online_optimatch_players", "online_optimatch_players_sub", "",
                        "", 3);
        AddTapeMenuItem(*tape_widget, 111, &s_find, "online_optimatch_find", "online_optimatch_find_sub", "", "", 3);
        tape_widget->ScrollTo(3);
    }
    return true;
}

// The edit entries just switch page. OnAccept has stored the current values before the tape runs
// this, and OnDirection then changes the value in place.
bool qcOnlineMatchScreen::EditSkill()
{
    page = kEditSkill;
    return true;
}

bool qcOnlineMatchScreen::EditTrack()
{
    page = kEditTrack;
    return true;
}

bool qcOnlineMatchScreen::EditPlayers()
{
    page = kEditPlayers;
    return true;
}

bool qcOnlineMatchScreen::StartQuickMatch()
{
    // Starting from a default request wipes the filters a previous optimatch left in the shared
    // one.
    qsScreenHandOver::sSearchRequest = qsSessionSearchRequest();
    qsScreenHandOver::sSearchRequest.auto_join = 1;
    qcNetworkWiring::PushOnce(p_gui, kSessionBrowser);
    return true;
}

const qsTrackDisplayInfo* qcOnlineMatchScreen::ChosenTrack() const
{
    if (track_choice == 0 || track_choice >= track_choices.count) {
        return nullptr;
    }
    const FcString& chosen = track_choices[track_choice];
    const qsTrackDisplayInfo* found = nullptr;
    const qcDisplayMaps::tTrackMap& map = qcDisplayMaps::TrackMap();
    for (auto it = map.Begin(); it.node != nullptr; map.Next(it)) {
        if (it.node->value.name_key == chosen) {
            found = &it.node->value;
        }
    }
    return found;
}

// Each non-zero setting turns on its match flag. Skill 2, any track and 4 players give match_skill
// 1, skill 2, match_track 0, track 0, match_players 1, players 4. A chosen key without a display
// record searches as any track.
bool qcOnlineMatchScreen::FindOptiMatch()
{
    qsSessionSearchRequest request;
    request.match_skill = skill != 0 ? 1 : 0;
    request.skill = skill;
    const qsTrackDisplayInfo* track = ChosenTrack();
    request.match_track = track != nullptr ? 1 : 0;
    request.track = track != nullptr ? track->track_number : 0;
    request.match_players = players != 0 ? 1 : 0;
    request.players = players;
    qsScreenHandOver::sSearchRequest = request;
    qcNetworkWiring::PushOnce(p_gui, kSessionBrowser);
    return true;
}

// Returns 0 when the tape took the press, else 1. On an edit page the value has already been
// changed in place, so accepting it means just going back to the settings page.
int qcOnlineMatchScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    if (page == kMainPage || page == kSettingsPage) {
        // Saved before the tape runs its action, because that action may open an edit page.
        saved_track_choice = track_choice;
        saved_skill = skill;
        saved_players = players;
        const bool handled =
            tape_widget != nullptr && tape_widget->OnAccept(controller, record != nullptr ? &record->yoke.menu_a : nullptr);
        return handled ? 0 : 1;
    }
    page = kSettingsPage;
    return 1;
}

bool qcOnlineMatchScreen::OnBack(int controller, qsLocalPlayer* record)
{
    if (page == kMainPage) {
        if (p_gui != nullptr) {
            p_gui->PopScreen(false);
        }
    } else if (page == kSettingsPage) {
        BuildMatchMenu();
        page = kMainPage;
    } else {
        // Cancels the edit: a skill saved as 1 and moved up to 3 is 1 again. The two values not
        // being edited still equal their saved copies, so restoring them changes nothing.
        track_choice = saved_track_choice;
        skill = saved_skill;
        players = saved_players;
        page = kSettingsPage;
    }
    return true;
}

bool qcOnlineMatchScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    if (page == kMainPage || page == kSettingsPage) {
        return tape_widget != nullptr &&
               tape_widget->OnDirection(direction, controller, record != nullptr ? &record->yoke.menu_a : nullptr);
    }
    u32* value = page == kEditSkill ? &skill : page == kEditTrack ? &track_choice : &players;
    // The highest value allowed. An empty choice list gives 0, because count - 1 on an unsigned 0
    // would wrap to a huge limit.
    const u32 last = page == kEditSkill   ? kMaxSkill
                     : page == kEditTrack ? (track_choices.count != 0 ? track_choices.count - 1 : 0)
                                          : kMaxPlayers;
    // The value stops at both ends instead of wrapping: players at 7 stays 7 on a right press.
    if (direction == qcGUI::kLeft && *value > 0) {
        --*value;
    } else if (direction == qcGUI::kRight && *value < last) {
        ++*value;
    }
    return false;
}

void qcOnlineMatchScreen::Update(float dt, int state, float fade)
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->Update(dt);
    }
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Update(dt, state, fade);
        }
    }
}

FcString qcOnlineMatchScreen::PlayersText(bool summary) const
{
    if (players == 0) {
        return qcNetworkWiring::Text("online_optimatch_any");
    }
    // Room for the ten digits of the largest u32, the plus sign and the terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, summary ? "%u+" : "%u", players);
    return FcString(buffer);
}

// Rows are numbered as RenderSummary lists them: players, track, skill. League pictures follow
// kLeaguePictures, so skill 1 gives 36 + 1 = 37 and skill 3 gives 39.
u32 qcOnlineMatchScreen::SettingPicture(u32 row, const qsTrackDisplayInfo* track) const
{
    switch (row) {
        case 0:
            return players == 0 ? kAnyPicture : kPlayersPicture;
        case 1:
            return track != nullptr ? track->icon : kAnyPicture;
        default:
            return skill > 0 ? kLeaguePictures + skill : kAnyPicture;
    }
}

void qcOnlineMatchScreen::Render(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Render(dt, state, fade);
        }
    }
    if (title_widget != nullptr) {
        title_widget->Render(dt, state, fade);
    }
    // Drawn last so the shaded panel lies over the tape. The three edit pages must keep
    // consecutive numbers for the range test.
    if (page == kSettingsPage) {
        RenderSummary();
    } else if (page >= kEditSkill && page <= kEditPlayers) {
        RenderEdit();
    }
}

void qcOnlineMatchScreen::RenderSummary()
{
    FcFont* font = GetGameFonts().Get(1);
    if (font == nullptr) {
        return;
    }
    font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
    // With a line spacing of 20 the step is 44: rows stand at 134, 178 and 222, and the shade runs
    // from 94 to 266.
    const float step = font->line_spacing + 24.0f;
    DrawQuad(kBlack, 0.0f, 94.0f, 640.0f, 3.0f * step + 40.0f, kShade, nullptr);
    const qsTrackDisplayInfo* track = ChosenTrack();
    // These labels, the values below and the rows of SettingPicture must stay in the same order.
    const char* labels[3] = {"online_optimatch_players", "online_optimatch_track", "online_optimatch_skill"};
    const FcString values[3] = {
        PlayersText(true),
        qcNetworkWiring::Text(track_choice < track_choices.count ? track_choices[track_choice].GetChars() : ""),
        qcNetworkWiring::Text(sSkillNames[skill <= kMaxSkill ? skill : 0])};
    for (u32 row = 0; row < 3; ++row) {
        const float y = 134.0f + static_cast<float>(row) * step;
        DrawLabel(*font, 50.0f, y, qcNetworkWiring::Text(labels[row]), 0);
        DrawPicture(SettingPicture(row, track), 250.0f, y);
        DrawLabel(*font, 320.0f, y, values[row], 0);
    }
}

void qcOnlineMatchScreen::RenderEdit()
{
    FcFont* font = GetGameFonts().Get(2);
    if (font == nullptr) {
        return;
    }
    font->colour[0] = font->colour[1] = font->colour[2] = font->colour[3] = 1.0f;
    const float h = font->line_spacing;
    const bool editPlayers = page == kEditPlayers;
    // The players page needs two text lines, the others a picture and a line below it as well.
    // With h of 30 the shade is 94 high for players and 136 for the rest, down to 256.
    DrawQuad(kBlack, 0.0f, 120.0f, 640.0f, editPlayers ? h + 64.0f : h * 2.4f + 64.0f, kShade, nullptr);
    const char* label = page == kEditSkill   ? "online_optimatch_skill"
                        : page == kEditTrack ? "online_optimatch_track"
                                             : "online_optimatch_players";
    DrawTextCentred(*font, 120.0f, qcNetworkWiring::Text(label));
    if (editPlayers) {
        DrawTextCentred(*font, h + 124.0f, PlayersText(false));
        return;
    }
    FiGraphicsDevice* device = GetApplicationGraphicsDevice();
    const float width = device != nullptr ? static_cast<float>(device->GetWidth()) : 640.0f;
    const qsTrackDisplayInfo* track = ChosenTrack();
    DrawPicture(SettingPicture(page == kEditSkill ? 2 : 1, track), (width - kPictureSize) / 2.0f, h + 124.0f);
    const FcString value =
        page == kEditSkill
            ? qcNetworkWiring::Text(sSkillNames[skill <= kMaxSkill ? skill : 0])
            : qcNetworkWiring::Text(track_choice < track_choices.count ? track_choices[track_choice].GetChars() : "");
    // The picture starts at h + 124 and is 64 high, so the name begins 4 below it.
    DrawTextCentred(*font, h + 192.0f, value);
}
