#pragma once

#include "core/containers/FcArray.h"
#include "gui/qcGUI.h"
#include "screens/base/qcScreenBase.h"
#include "screens/race/qcRaceProfileSave.h"

class qcEventInformationWidget;
class qcMessageWidget;
class qcTapeMenuWidget;
struct qsPopupMenu;
struct qsUnlockList;

// An unlock notice built in advance and the dialog state it opens with.
struct qsQueuedNotice {
    qcMessageWidget* box = nullptr;
    int dialog_state = 4;
};

// Screen 20, the championship: the events with their locks, "new" marks and
// lowest medals; an event's races; a race started from its entry. Entered
// again after a championship race it enters the result as a medal,
// announces each unlock, saves the profile and, when the championship has
// just been completed, leaves for the main menu and the credits. Y opens the
// options popup (change blade, change options).
class qcEventSelectScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcEventSelectScreen);

public:
    static constexpr u32 kEventList = 0;
    static constexpr u32 kRaceList = 1;
    static constexpr u32 kPopup = 2;
    static constexpr u8 kNoPlayer = 255;
    static constexpr int kDialogNotice = 4;
    static constexpr u32 kScreenMainMenu = qcGUI::kScreenMainMenu;
    static constexpr u32 kScreenSingleplayer = qcGUI::kScreenSingleplayerSelect;
    static constexpr u32 kScreenOptions = qcGUI::kScreenOptionsMenu;
    static constexpr u32 kScreenCredits = qcGUI::kScreenCredits;
    // The GUI texture of a track's unlocked picture: this + the track index.
    static constexpr u32 kTrackPictureBase = 115;

    qcEventSelectScreen();
    qcEventSelectScreen(const qcEventSelectScreen& other);
    ~qcEventSelectScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    bool OnButtonY(int controller, const FsInputControlState* record) override;
    bool OnButtonX(int, const FsInputControlState*) override { return false; }
    bool OnMessageBoxContinue() override;
    // The action of every race entry.
    virtual bool StartSelectedRace();

    void BuildEventList();
    void BuildRaceList(u32 event);
    void UpdateEventInfo();
    // The result entry of a screen entered after its race (the race's
    // result 0 is the championship player's).
    void EnterResultOfRace();
    void EnterRaceResult(bool hotLap);
    void QueueUnlockNotices(const qsUnlockList& list);
    // The notices and the end of the championship, while no box is open.
    void ShowNextNotice();

    // The event type's icon; the circuit's for a type past the table.
    static u32 EventTypeIcon(u32 type);
    // A medal as an entry state: gold 5, silver 6, bronze 7, else plain.
    static u32 MedalState(u32 medal);
    // The value a race result enters: the hot lap's medal against the
    // event's targets (never below what the event holds), else by place.
    static u32 ResultValue(u32 event, bool hotLap, u32 place, float bestLap);
    qcTapeMenuWidget* Tape() const;
    qcEventInformationWidget* Panel() const;
    // The selected entry from the left (the event or race index); the
    // tape's count when it is empty.
    u32 SelectedIndex() const;

    u32 menu_level = kEventList;
    u32 saved_menu_level = kEventList;
    u8 accept_player = kNoPlayer;
    FcArray<qsQueuedNotice> notice_queue;
    bool results_entered = false;
    qsPopupMenu* options_popup = nullptr;
    bool championship_was_incomplete = false;
    qcRaceProfileSave profile_save;

private:
    void Darken();
    bool m_pushedSelectScreen = false;
    bool m_ownsPopup = true;
};
