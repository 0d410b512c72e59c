#pragma once

#include "core/containers/FcArray.h"
#include "core/string/FcString.h"
#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"

class qcTapeMenuWidget;
class qcTitleWidget;
struct qsTrackDisplayInfo;

// Sets up a session search: a quick match (join any session at once) or an
// optimatch (a league, a track and a least number of players, then a list).
// Either fills the shared search request and goes on to the session
// browser.
class qcOnlineMatchScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcOnlineMatchScreen);

public:
    static constexpr u32 kScreenIndex = qcGUI::kScreenOnlineMatch;
    static constexpr u32 kSessionBrowser = qcGUI::kScreenSessionBrowser;
    // Pages.
    static constexpr s32 kMainPage = 0;
    static constexpr s32 kSettingsPage = 1;
    static constexpr s32 kEditSkill = 2;
    static constexpr s32 kEditTrack = 3;
    static constexpr s32 kEditPlayers = 4;
    static constexpr u32 kMaxSkill = 3;
    static constexpr u32 kMaxPlayers = 7;
    // GUI textures: any value, players, league icons from 37.
    static constexpr u32 kAnyPicture = 35;
    static constexpr u32 kPlayersPicture = 26;
    static constexpr u32 kLeaguePictures = 36;

    // The skill names by skill value.
    static const char* const sSkillNames[kMaxSkill + 1];

    qcOnlineMatchScreen();
    qcOnlineMatchScreen(const qcOnlineMatchScreen& other);
    ~qcOnlineMatchScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override {}

    void BuildMatchMenu();
    // The entries' actions.
    bool StartQuickMatch();
    bool ShowOptiMatchSettings();
    bool EditSkill();
    bool EditTrack();
    bool EditPlayers();
    bool FindOptiMatch();

    // The display record whose name key is the chosen track choice; null for
    // "any" or a key no record has (the last match in the map's order).
    const qsTrackDisplayInfo* ChosenTrack() const;
    // The players value as shown: "any" for 0, else the number, with "+" on
    // the summary.
    FcString PlayersText(bool summary) const;

    qcTapeMenuWidget* tape_widget = nullptr;
    qcTitleWidget* title_widget = nullptr;
    s32 page = kMainPage;
    u32 track_choice = 0;
    u32 skill = 0;
    u32 players = 0;
    u32 saved_track_choice = 0;
    u32 saved_skill = 0;
    u32 saved_players = 0;
    FcArray<FcString> track_choices;

private:
    void RenderSummary();
    void RenderEdit();
    u32 SettingPicture(u32 row, const qsTrackDisplayInfo* track) const;
    bool m_ownsWidgets = true;
};
