/*
 * Drives a state machine from the session search to a connected client and draws the sessions
 * found. StartSearch puts the shared search request to the online manager; Update polls the
 * manager and moves browser_state from kSearching to kResults or kFailed. JoinSession fills the
 * remote server's target and enters kConnecting, which Update leaves for kConnected once the
 * client reports a state. Results are read from the manager's own list, so selection is just an
 * index into what that list holds at the moment. The tape entries start the same steps by hand
 * through JoinSelected, Refresh and HostGame.
 */
#include "screens/multiplayer/qcSessionBrowserScreen.h"

#include "client/app/qcClientApp.h"
#include "client/session/qcClient.h"
#include "core/maths/ScalarHelpers.h"
#include "core/time/FcFrameClock.h"
#include "graphics/twod/FcFont.h"
#include "graphics/interfaces/FiTextureImage.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIMediaManager.h"
#include "gui/qsGameFonts.h"
#include "gui/qsLocalPlayer.h"
#include "screens/base/qcClientWiring.h"
#include "screens/base/qsScreenHandOver.h"
#include "screens/multiplayer/qcNetworkWiring.h"
#include "screens/base/tcScreenAction.h"
#include "gui/qcDisplayMaps.h"
#include "platform/kernel/CycleSource.h"
#include "server/race/qiClientOnlineManager.h"
#include "server/remote/qcRemoteServerConnection.h"
#include "widgets/menus/qcTapeMenuWidget.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

FC_DEFINE_CLASS(qcSessionBrowserScreen, qcScreenBase, GetGameModule) {}

namespace {

// Static objects, because the tape entries are handed their addresses and hold them after OnEnter
// has returned.
tcScreenAction<qcSessionBrowserScreen, &qcSessionBrowserScreen::JoinSelected> s_join;
tcScreenAction<qcSessionBrowserScreen, &qcSessionBrowserScreen::Refresh> s_refresh;
tcScreenAction<qcSessionBrowserScreen, &qcSessionBrowserScreen::HostGame> s_host;

constexpr u32 kJoinPicture = 114;
constexpr u32 kRefreshPicture = 110;
constexpr u32 kHostPicture = 112;
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kShade = 0.4f;

// Null without a manager as well as when the manager gives no list; callers take both as nothing
// found. The list is the manager's, so each method fetches the pointer anew instead of storing it
// in the screen.
const FcArray<qsSessionSearchResult>* Results()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    return online != nullptr ? online->GetSessionSearchResults() : nullptr;
}

bool SearchActive()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    return online != nullptr && online->IsSessionSearchActive();
}

void CancelSearch()
{
    if (qiClientOnlineManager* online = GetClientOnlineManager()) {
        online->CancelSessionSearch();
    }
}

// RenderList measures its columns before it checks the font, so a missing font has to give a width
// here and not a crash.
float Width(const FcFont* font, const FcUnicodeString& text)
{
    if (font == nullptr) {
        return 0.0f;
    }
    float w = 0.0f;
    float h = 0.0f;
    font->MeasureText(text.GetChars(), w, h);
    return w;
}

// The tape entry added index-th (0 the oldest); null past the entries.
qsTapeMenuEntry* EntryAdded(qcTapeMenuWidget& tape, u32 index)
{
    // Turns an index from the oldest into one from the newest: with two entries, index 0 becomes
    // 1; with three it becomes 2. The count is tested first because the unsigned subtraction would
    // wrap on an empty tape.
    return index < tape.GetCount() ? tape.RingEntryFromNewest(tape.GetCount() - 1 - index) : nullptr;
}

}  // namespace

qcSessionBrowserScreen::qcSessionBrowserScreen()
{
    menu = qcTapeMenuWidget::Create();
    if (menu != nullptr) {
        menu->hint_accept = FcString("gui_select");
        menu->hint_back = FcString("gui_back");
        menu->hint_extra = FcString();
        // At the tape's home, inside the title-safe area, from the start.
        menu->tape_x = menu->target_x = qcTapeMenuWidget::HomeX();
        menu->tape_speed = 0.0f;
        AddWidget(menu);
    }
}

// The copy points at the same menu as the original and gives up ownership, so the widgets are
// destroyed once, by the original, which must outlive the copy. m_joining is not copied: a session
// target points into the screen that filled it, and the copy starts with an empty one.
qcSessionBrowserScreen::qcSessionBrowserScreen(const qcSessionBrowserScreen& other)
    : qcScreenBase(other),
      browser_state(other.browser_state),
      timer(other.timer),
      timer_start(other.timer_start),
      selection(other.selection),
      selection_row(other.selection_row),
      scroll(other.scroll),
      scroll_target(other.scroll_target),
      scroll_speed(other.scroll_speed),
      searching(other.searching),
      menu(other.menu),
      m_ownsWidgets(false)
{
}

qcSessionBrowserScreen::~qcSessionBrowserScreen()
{
    if (m_ownsWidgets) {
        for (qiWidget* widget : widgets) {
            if (widget != nullptr) {
                widget->Destroy();
            }
        }
    }
    // Done for owners and copies alike, so the base destructor, which runs next, finds no widgets
    // listed.
    widgets.count = 0;
    menu = nullptr;
}

u32 qcSessionBrowserScreen::ResultCount() const
{
    const FcArray<qsSessionSearchResult>* results = Results();
    return results != nullptr ? results->count : 0;
}

// Without a GUI this answers false, so the screen then follows the rules for online play.
bool qcSessionBrowserScreen::IsSystemLink() const
{
    return p_gui != nullptr && p_gui->system_link;
}

bool qcSessionBrowserScreen::AutoJoins() const
{
    return qsScreenHandOver::sSearchRequest.auto_join != 0;
}

s32 qcSessionBrowserScreen::ReadAttribute(const qsSessionSearchResult& result, const char* name)
{
    s32 value = 0;
    for (const qsSessionAttribute& attribute : result.attributes) {
        if (!(attribute.name == name)) {
            continue;
        }
        // What the network gives is checked whole: trailing junk, an empty
        // text or a number beyond 32 bits reads as 0.
        const char* text = attribute.value.GetChars();
        char* end = nullptr;
        // strtoll sets errno on failure but does not clear it on success, so an error left from
        // earlier would turn a good number into 0.
        errno = 0;
        // Base 0 goes by the prefix: "12" gives 12, "0x10" gives 16 and "010" gives 8. For "12 "
        // end stops at the space, not at the terminator, so the text does not count as whole.
        const long long parsed = std::strtoll(text, &end, 0);
        const bool whole = end != text && end != nullptr && *end == 0;
        // The parsed type is wider than the result, so errno alone is not enough: 3000000000
        // parses without error but exceeds the limit of 2147483647 and reads as 0.
        const bool fits = errno == 0 && parsed >= std::numeric_limits<s32>::min() &&
                          parsed <= std::numeric_limits<s32>::max();
        value = whole && fits ? static_cast<s32>(parsed) : 0;
    }
    return value;
}

FcUnicodeString qcSessionBrowserScreen::ListedName(const FcUnicodeString& name, const FcFont* font, float width)
{
    u32 length = name.GetLength() < kMaxNameChars ? name.GetLength() : kMaxNameChars;
    FcUnicodeString cut = FcUnicodeString::Adopt(FcUnicodeStringRep::CreateFromChars(name.GetChars(), length));
    // Drops one character per pass and cuts again from the full name until the text fits. The test
    // on length ends the loop at an empty text even when width is too small for one character.
    while (font != nullptr && length != 0 && Width(font, cut) > width) {
        --length;
        cut = FcUnicodeString::Adopt(FcUnicodeStringRep::CreateFromChars(name.GetChars(), length));
    }
    return cut;
}

const char* qcSessionBrowserScreen::SkillKey(s32 skill)
{
    switch (skill) {
        case 1:
            return "ai_select_novaris";
        case 2:
            return "ai_select_altaris";
        case 3:
            return "ai_select_quintavale";
        default:
            return nullptr;
    }
}

void qcSessionBrowserScreen::OnEnter(qcGUIVideoQueue* videos)
{
    scroll = scroll_target = kListTop;
    selection_row = 0;
    if (menu != nullptr) {
        menu->Clear();
        // The order of these two calls is relied on later: EntryAdded with index 0 must find the
        // join entry, and a count of 3 tells Update that the host entry has been added.
        AddTapeMenuItem(*menu, kJoinPicture, &s_join, "multi_join_session", "multi_join_session_sub", "", "", 3);
        AddTapeMenuItem(*menu, kRefreshPicture, &s_refresh, "multi_refresh_session_list",
                        "multi_refresh_session_list_sub", "", "", 3);
    }
    if (GetClientOnlineManager() != nullptr) {
        qcClientApp* app = GetClientApp();
        // An invitation can bring the player here with no remote server wired. The wiring and the
        // network flags have to be in place before StartSearch, since the join needs the server
        // and Update picks its time limits by system_link.
        if (qsScreenHandOver::sSearchRequest.join_invitation != 0 && !qcNetworkWiring::HasRemoteServer(app)) {
            qcNetworkWiring::Rebuild(app, qcClientApp::kModeJoining);
            if (p_gui != nullptr) {
                p_gui->race_settings.online = 1;
                p_gui->system_link = false;
            }
        }
        StartSearch();
    }
    qcNetworkWiring::QueueFilm(videos);
}

void qcSessionBrowserScreen::OnLeave(qcGUIVideoQueue* videos)
{
    CancelSearch();
}

void qcSessionBrowserScreen::StartSearch()
{
    qiClientOnlineManager* online = GetClientOnlineManager();
    if (online == nullptr) {
        return;
    }
    if (searching) {
        online->CancelSessionSearch();
    }
    online->CancelSessionSearch();
    // False means the search did not start. Update asks again for a system-link game while this
    // stays false, and Refresh declines to start another search while it is true.
    searching = online->StartSessionSearch(&qsScreenHandOver::sSearchRequest);
    browser_state = kSearching;
    StartTimer();
    // Only the index goes back here; OnEnter and Refresh reset the scroll position and
    // selection_row themselves before they call this.
    selection = 0;
    if (menu != nullptr) {
        menu->text = qcNetworkWiring::WideText("online_match_session_search");
        // Clears the host name that an earlier JoinSession may have left under the heading.
        menu->sub_text = FcUnicodeString();
    }
}

void qcSessionBrowserScreen::JoinSession(u32 index)
{
    const FcArray<qsSessionSearchResult>* results = Results();
    // Covers an empty list too: selection 0 with no results ends here, and the browser state,
    // timer and menu text stay as they were.
    if (results == nullptr || index >= results->count) {
        return;
    }
    const qsSessionSearchResult& result = (*results)[index];
    bool hasTrack = false;
    s32 track = 0;
    for (const qsSessionAttribute& attribute : result.attributes) {
        if (attribute.name == "track") {
            hasTrack = true;
        }
    }
    // ReadAttribute gives 0 for an absent attribute, which could be mistaken for a track numbered
    // 0, so presence is checked separately. If no map has the number, the race settings keep the
    // name they had.
    if (hasTrack) {
        track = ReadAttribute(result, "track");
        const qcDisplayMaps::tTrackMap& map = qcDisplayMaps::TrackMap();
        for (auto it = map.Begin(); it.node != nullptr; map.Next(it)) {
            if (static_cast<s32>(it.node->value.track_number) == track) {
                if (p_gui != nullptr) {
                    p_gui->race_settings.name = it.node->key;
                }
                break;
            }
        }
    }
    qcClientApp* app = GetClientApp();
    if (app != nullptr && app->remote_server != nullptr) {
        qsSessionTarget& target = app->remote_server->GetTarget();
        // Cleared first, so a result without an address leaves no pointer to the session of an
        // earlier attempt.
        target.session = nullptr;
        if (const qsSessionAddress* address = result.GetAddress()) {
            static_assert(sizeof(address->session_id) == FcNetworkSessionInfo::kKeyIdBytes &&
                          sizeof(address->key) == FcNetworkSessionInfo::kKeyBytes &&
                          sizeof(address->host_address) == FcNetworkSessionInfo::kAddressBytes);
            m_joining = FcNetworkSessionInfo();
            std::memcpy(m_joining.key_id, address->session_id, sizeof(m_joining.key_id));
            std::memcpy(m_joining.key, address->key, sizeof(m_joining.key));
            std::memcpy(m_joining.host_address, address->host_address, sizeof(m_joining.host_address));
            // The target gets a pointer into this screen, not a copy. m_joining must therefore
            // stay alive and unchanged while the connection uses it, and a further JoinSession
            // overwrites it in place.
            target.session = &m_joining;
        }
        target.kind = result.index;
        target.name = result.name;
        // Attributes are appended below, so those of the previously chosen session must go first.
        target.attributes.count = 0;
        for (const qsSessionAttribute& attribute : result.attributes) {
            qsSessionTarget::sAttribute copy;
            copy.value = attribute.value;
            copy.key = attribute.name;
            target.attributes.Add(copy);
        }
    }
    StartTimer();
    browser_state = kConnecting;
    if (menu != nullptr) {
        menu->text = qcNetworkWiring::WideText("online_session_connect");
        // With no font given, the name is cut by the character limit alone and the width of 0 is
        // not looked at.
        menu->sub_text = ListedName(result.name, nullptr, 0.0f);
    }
}

void qcSessionBrowserScreen::StartTimer()
{
    timer = 0.0f;
    timer_start = platform::GetTickMs();
}

float qcSessionBrowserScreen::SecondsSinceStart() const
{
    return static_cast<float>(platform::GetTickMs() - timer_start) * 0.001f;
}

bool qcSessionBrowserScreen::JoinSelected()
{
    JoinSession(selection);
    return true;
}

// Goes back to the top of the list and makes sure a remote server is wired before searching again.
// True is returned on each path, including a failed rebuild, so the press counts as handled.
bool qcSessionBrowserScreen::Refresh()
{
    scroll = scroll_target = kListTop;
    selection_row = 0;
    qcClientApp* app = GetClientApp();
    if (!qcNetworkWiring::HasRemoteServer(app) &&
        !qcNetworkWiring::RebuildOrTell(*this, app, qcClientApp::kModeJoining)) {
        return true;
    }
    // A search still under way is left to finish; Update clears the flag once the manager reports
    // it inactive.
    if (searching) {
        return true;
    }
    if (menu != nullptr) {
        if (qsTapeMenuEntry* join = EntryAdded(*menu, 0)) {
            join->title = qcNetworkWiring::WideText("multi_join_session");
            join->sub_title = qcNetworkWiring::WideText("multi_join_session_sub");
        }
    }
    StartSearch();
    return true;
}

// A system-link host needs its wiring rebuilt for hosting before the select screen opens, and a
// failed rebuild keeps the player on this screen. For online play no rebuild happens here: the
// pending flag is set and the online menu is pushed instead.
bool qcSessionBrowserScreen::HostGame()
{
    if (p_gui != nullptr && IsSystemLink() &&
        !qcNetworkWiring::RebuildOrTell(*this, GetClientApp(), qcClientApp::kModeHosting)) {
        return true;
    }
    browser_state = kSearching;
    if (p_gui == nullptr) {
        return true;
    }
    if (IsSystemLink()) {
        p_gui->race_settings.online = 1;
        p_gui->PushScreen(kMultiplayerSelect, true);
    } else {
        // Set before the push, so the flag is already there when the online menu opens.
        qsScreenHandOver::sHostPending = true;
        p_gui->PushScreen(kOnlineMenu, true);
    }
    return true;
}

// The wiring notice is tried first; the base class sees the dismissal only if the box was not that
// notice.
bool qcSessionBrowserScreen::OnMessageBoxDismiss()
{
    // The notice that the network could not be set up: the list stays for
    // another try or B.
    return qcClientWiring::CloseNoWiringNotice(*this) || qcScreenBase::OnMessageBoxDismiss();
}

// Notes the controller even if the menu ignores the press. The result is 0 for a handled press and
// 1 otherwise, the reverse of the bool handlers.
int qcSessionBrowserScreen::OnAccept(int controller, qsLocalPlayer* record)
{
    controller_index = controller;
    const bool handled = menu != nullptr && menu->OnAccept(controller, record != nullptr ? &record->yoke.menu_a : nullptr);
    return handled ? 0 : 1;
}

// Drops the invitation so that a later OnEnter does not rebuild the wiring for it. If this client
// holds a race server, its registered session is dropped before the restart; otherwise the client
// is restarted and then wired for joining again.
bool qcSessionBrowserScreen::OnBack(int controller, qsLocalPlayer* record)
{
    qsScreenHandOver::sSearchRequest.join_invitation = 0;
    qcClientApp* app = GetClientApp();
    if (qcNetworkWiring::HoldsRaceServer(app)) {
        qcNetworkWiring::DropRegisteredSession();
        app->RestartClient();
    } else if (app != nullptr) {
        app->RestartClient();
        qcNetworkWiring::Rebuild(app, qcClientApp::kModeJoining);
    }
    if (p_gui != nullptr) {
        p_gui->PopScreen(false);
    }
    return true;
}

bool qcSessionBrowserScreen::OnDirection(int direction, int controller, qsLocalPlayer* record)
{
    if (SearchActive()) {
        return false;
    }
    // Matches Render, which leaves the list out during an online auto join, so the player cannot
    // move a selection that is not drawn.
    if (AutoJoins() && !IsSystemLink() && browser_state != kFailed) {
        return false;
    }
    const u32 count = ResultCount();
    switch (direction) {
        case qcGUI::kUp:
            if (selection > 0) {
                --selection;
                if (selection_row > 0) {
                    --selection_row;
                } else {
                    scroll_target += kRowHeight;
                }
            }
            return false;
        case qcGUI::kDown:
            // The cursor walks down the ten rows first, then the list moves under it. Twelve steps
            // down from the top give selection 12 and selection_row 9, with scroll_target lowered
            // three times from 75 to 15. The test for a count of 0 is needed because count - 1
            // would wrap.
            if (count != 0 && selection < count - 1) {
                ++selection;
                if (selection_row < kVisibleRows - 1) {
                    ++selection_row;
                } else {
                    scroll_target -= kRowHeight;
                }
            }
            return false;
        case qcGUI::kLeft:
        case qcGUI::kRight:
            return menu != nullptr &&
                   menu->OnDirection(direction, controller, record != nullptr ? &record->yoke.menu_a : nullptr);
        default:
            return false;
    }
}

void qcSessionBrowserScreen::Update(float dt, int state, float fade)
{
    const bool systemLink = IsSystemLink();
    // Taken once before the switch, so the cases below judge the list as it stood when this update
    // began, even if they cancel the search.
    const u32 count = ResultCount();
    switch (browser_state) {
        case kSearching:
            timer = SecondsSinceStart();
            // A system-link search that could not start (the joining
            // console's network device not there yet) is asked again until
            // its time is up, rather than end at once with nothing found.
            if (systemLink && !searching && timer <= kSystemLinkSearchLimit) {
                if (qiClientOnlineManager* online = GetClientOnlineManager()) {
                    searching = online->StartSessionSearch(&qsScreenHandOver::sSearchRequest);
                }
                // Leaving here keeps an unstarted search from being taken for a finished one by
                // the SearchActive test below.
                if (!searching) {
                    break;
                }
            }
            // Only system link has a time limit here; an online search runs until the manager ends
            // it. Cancelling makes the next test see the search as over, and hosts found so far
            // still count.
            if (systemLink && timer > kSystemLinkSearchLimit) {
                CancelSearch();
            }
            if (!SearchActive()) {
                searching = false;
                if (count == 0) {
                    if (menu != nullptr) {
                        menu->ScrollTo(1);
                        menu->SetText(qcNetworkWiring::Text("online_match_no_sessions"));
                        // The host entry survives until the next OnEnter clears the tape, so a
                        // second empty search must not add it again.
                        if (menu->GetCount() < 3) {
                            AddTapeMenuItem(*menu, kHostPicture, &s_host,
                                            systemLink ? "multi_create_game" : "multi_host_game",
                                            "online_match_no_sessions", "", "", 3);
                        }
                        if (qsTapeMenuEntry* join = EntryAdded(*menu, 0)) {
                            join->state = qsTapeMenuEntry::kShaded;
                        }
                        menu->ScrollTo(2);
                    }
                    browser_state = kFailed;
                } else {
                    if (menu != nullptr) {
                        menu->ScrollTo(0);
                        // Three entries mean an earlier search found nothing and shaded the join
                        // entry, which now has something to join again.
                        if (menu->GetCount() == 3) {
                            if (qsTapeMenuEntry* join = EntryAdded(*menu, 0)) {
                                join->state = qsTapeMenuEntry::kPlain;
                            }
                        }
                    }
                    browser_state = kResults;
                }
            }
            break;
        case kResults:
            // The search is stopped before the first result is joined. StartSearch left selection
            // at 0, so it agrees with the index joined, and the kFailed case can step on from it.
            if (!systemLink && count != 0 && AutoJoins()) {
                CancelSearch();
                JoinSession(0);
            }
            break;
        case kConnecting: {
            qcClientApp* app = GetClientApp();
            qcClient* client = app != nullptr ? app->GetClient() : nullptr;
            // A client state other than 0 is taken as connected. The next screen is pushed on the
            // following update, from kConnected.
            if (client != nullptr && client->state != 0) {
                browser_state = kConnected;
            } else {
                timer = SecondsSinceStart();
                // Again a limit for system link alone: after more than 2 seconds the attempt
                // counts as failed, while an online attempt goes on waiting.
                if (systemLink && timer > kSystemLinkConnectLimit) {
                    browser_state = kFailed;
                    if (menu != nullptr) {
                        menu->SetText(qcNetworkWiring::Text("online_session_connect_failed"));
                    }
                }
            }
            break;
        }
        case kConnected:
            qcNetworkWiring::PushOnce(p_gui, kMultiplayerSelect);
            browser_state = kIdle;
            break;
        case kFailed:
            // With three results the attempts go to index 0, 1 and 2, and then the screen rests in
            // kIdle. An empty list must be ruled out first, as count - 1 is unsigned.
            if (AutoJoins() && count != 0 && selection < count - 1) {
                ++selection;
                JoinSession(selection);
            } else {
                browser_state = kIdle;
            }
            break;
        default:
            break;
    }
    // Runs in every browser state, so the list can still move towards scroll_target after a key
    // press has changed it.
    ApproachTarget(scroll_speed, scroll, scroll_target, dt, 2000.0f, 2000.0f, 0.0f,
                   std::numeric_limits<float>::max(), 7.0f, std::numeric_limits<float>::max());
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Update(dt, state, fade);
        }
    }
}

void qcSessionBrowserScreen::Render(float dt, int state, float fade)
{
    for (qiWidget* widget : widgets) {
        if (widget != nullptr) {
            widget->Render(dt, state, fade);
        }
    }
    // The widgets, with the tape and its status text, are drawn in any case; only the list is left
    // out while an online auto join chooses for the player.
    if (!IsSystemLink() && AutoJoins()) {
        return;
    }
    RenderList();
}

void qcSessionBrowserScreen::RenderList()
{
    qsGameFonts& fonts = GetGameFonts();
    FcFont* f2 = fonts.Get(2);
    FcFont* f3 = fonts.Get(3);
    for (FcFont* font : {f2, f3}) {
        if (font != nullptr) {
            font->colour[0] = font->colour[1] = font->colour[2] = 1.0f;
            font->colour[3] = 1.0f;
        }
    }
    // The name column is as wide as fifteen capital Ws plus a margin of 32. Names are later cut to
    // W - 16, which leaves at least 16 free before the players column.
    const float W = Width(f3, FcUnicodeString(u"WWWWWWWWWWWWWWW")) + 32.0f;
    const float P = Width(f3, qcNetworkWiring::WideText("online_match_players")) + 32.0f;
    qcClientApp* app = GetClientApp();
    const float safeLeft = app != nullptr ? static_cast<float>(app->GetDisplayMode().safe_left) : 0.0f;
    const float top = safeLeft + 16.0f;
    DrawQuad(kBlack, 0.0f, top, 640.0f, 244.0f, kShade, nullptr);
    if (f3 == nullptr) {
        return;
    }
    const float nameX = 56.0f;
    const float playersX = nameX + W;
    const float skillX = playersX + P;
    f3->DrawTextW(nameX, top, qcNetworkWiring::WideText("online_match_host_name").GetChars(), 0);
    f3->DrawTextW(playersX, top, qcNetworkWiring::WideText("online_match_players").GetChars(), 0);
    f3->DrawTextW(skillX, top, qcNetworkWiring::WideText("online_match_skill").GetChars(), 0);
    const FcArray<qsSessionSearchResult>* found = Results();
    if (found == nullptr) {
        return;
    }
    // A copy: the manager may rebuild its list while this frame draws.
    const FcArray<qsSessionSearchResult> results = *found;
    // The first height below the column titles. Rows above it are skipped, so a scrolled list does
    // not run into the titles.
    const float firstRow = top + f3->line_spacing + 4.0f;
    float y = scroll;
    u32 drawn = 0;
    qcGUIMediaManager* media = GetGUIMediaManager();
    for (u32 i = 0; i < results.count; ++i, y += kRowHeight) {
        // Skipped rows still advance y but do not count as drawn. With scroll at 55, row 0 lies at
        // 55 and row 1 at 75; if only the first is above the limit, drawing starts with row 1 and
        // covers ten rows.
        if (y < firstRow || drawn >= kVisibleRows) {
            continue;
        }
        ++drawn;
        const qsSessionSearchResult& result = results[i];
        float colour[3] = {1.0f, 1.0f, 1.0f};
        if (i == selection) {
            colour[2] = 0.0f;
            DrawQuad(kBlack, 0.0f, y + 3.0f, 640.0f, kRowHeight, kShade, nullptr);
            if (media != nullptr) {
                const u32 t = FcFrameClock::Global().application_total;
                // The factor is 2 pi / 1000, so the phase makes one full turn per 1000 counts, and
                // the absolute cosine gives two swings in it: the offset is 0 at 0, 4 at 250 and 0
                // again at 500.
                const float o = (1.0f - std::fabs(std::cos(static_cast<float>(t % 1000) * 0.0062831859f))) * 4.0f;
                float w = 16.0f;
                float h = 16.0f;
                // The arrow is drawn at half its texture's size; 16 by 16 stands in when the
                // texture is not there.
                if (FiTextureImage* arrow = media->GetTexture(kListArrow)) {
                    w = static_cast<float>(arrow->GetWidth()) * 0.5f;
                    h = static_cast<float>(arrow->GetHeight()) * 0.5f;
                }
                media->DrawIcon(kListArrow, safeLeft + 6.0f + o, y, w, h, 1.0f, 1.0f, 205.0f / 255.0f, 41.0f / 255.0f,
                                0);
            }
        }
        f3->colour[0] = colour[0];
        f3->colour[1] = colour[1];
        f3->colour[2] = colour[2];
        f3->DrawTextW(nameX, y, ListedName(result.name, f3, W - 16.0f).GetChars(), 0);
        // Two 32-bit numbers of up to ten digits, the slash and the terminator need 22 bytes, so
        // 32 are enough.
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%u/%u", static_cast<u32>(ReadAttribute(result, "players")),
                      static_cast<u32>(ReadAttribute(result, "max_players")));
        f3->DrawText(playersX, y, buffer, 0);
        // A missing or unreadable level reads as 0, for which SkillKey has no text, so the column
        // stays blank for that row.
        if (const char* skill = SkillKey(ReadAttribute(result, "skill level"))) {
            f3->DrawTextW(skillX, y, qcNetworkWiring::WideText(skill).GetChars(), 0);
        }
    }
    // The font comes from the shared game fonts and keeps its colour, so the yellow of a selected
    // last row would carry over to whatever is drawn with it next.
    f3->colour[0] = f3->colour[1] = f3->colour[2] = 1.0f;
}
