#pragma once

#include "core/CoreTypes.h"
#include "core/archive/FcMemoryOutputArchive.h"
#include "core/containers/FcArray.h"
#include "core/object/ClassRegistration.h"
#include "core/object/FiObject.h"
#include "core/string/FcUnicodeString.h"
#include "gui/GuiDrawing.h"
#include "gui/qcGUIStorage.h"
#include "server/race/qsRaceSettings.h"

class qcGUIVideoQueue;
class qcMessageWidget;
class FiStorageDevice;
class qiScreen;
struct FsInputControlState;
struct qsLocalPlayer;

// The GUI manager: owns the front end's screens by index, keeps their
// history and moves between them with a fade-out of the leaving screen and a
// fade-in of the entering one; routes the four controllers to the current
// screen or to the one open message box; and keeps what the screens share
// (the race settings of the next event, the replay to save, the controller
// in charge of the menus). The client application makes one after start-up
// and calls Update and then Render once a frame.
class qcGUI : public FiObject {
    FC_DECLARE_CLASS(qcGUI);

public:
    static constexpr u32 kScreenCount = 28;
    // Transition states.
    static constexpr u32 kFadingIn = 0;
    static constexpr u32 kShown = 1;
    static constexpr u32 kFadingOut = 2;
    // Fade speeds, per second.
    static constexpr float kFadeInRate = 1.2f;
    static constexpr float kFadeOutRate = 2.0f;
    // The screen table: every screen's index. The history holds these, and
    // screens push and pop each other by them.
    static constexpr u32 kScreenOnlineLogon = 0;
    static constexpr u32 kScreenMainMenu = 1;
    static constexpr u32 kScreenStart = 2;
    static constexpr u32 kScreenLogo = 3;
    static constexpr u32 kScreenSingleplayerSelect = 4;
    static constexpr u32 kScreenMultiplayerSelect = 5;
    static constexpr u32 kScreenMultiplayerSelectSplit = 6;
    static constexpr u32 kScreenLobby = 7;
    static constexpr u32 kScreenTrackSelect = 8;
    static constexpr u32 kScreenRaceSelect = 9;
    static constexpr u32 kScreenMultiplayerMenu = 10;
    static constexpr u32 kScreenSystemLink = 11;
    static constexpr u32 kScreenOnlineMenu = 12;
    static constexpr u32 kScreenOnlineMatch = 13;
    static constexpr u32 kScreenReboot = 14;
    static constexpr u32 kScreenSessionBrowser = 15;
    static constexpr u32 kScreenDisconnected = 16;
    static constexpr u32 kScreenReplaySelect = 17;
    static constexpr u32 kScreenProfile = 18;
    static constexpr u32 kScreenGallery = 19;
    static constexpr u32 kScreenEventSelect = 20;
    static constexpr u32 kScreenImageSelect = 21;
    static constexpr u32 kScreenMovieSelect = 22;
    static constexpr u32 kScreenRecordSelect = 23;
    static constexpr u32 kScreenOnlineTrackRecord = 24;
    static constexpr u32 kScreenOptionsMenu = 25;
    static constexpr u32 kScreenCredits = 26;
    static constexpr u32 kScreenOverwriteReplay = 27;
    // The reboot notice also tells of online errors; the multiplayer menu
    // is where network games go back to.
    static constexpr u32 kScreenOnlineError = kScreenReboot;
    static constexpr u32 kScreenMultiplayer = kScreenMultiplayerMenu;
    // The class made for each index, by its registered name.
    static const char* const kScreenClasses[kScreenCount];
    // GUI sounds; kNoSound is never played.
    static constexpr u32 kSoundEvent = 0;
    static constexpr u32 kSoundSelect = 1;
    static constexpr u32 kSoundError = 2;
    static constexpr u32 kNoSound = 3;
    // Directions handed to OnDirection.
    static constexpr int kUp = 0;
    static constexpr int kDown = 1;
    static constexpr int kLeft = 2;
    static constexpr int kRight = 3;
    static constexpr int kLeftTrigger = 4;
    static constexpr int kRightTrigger = 5;
    static constexpr u32 kLocalRecords = 4;

    // Registers the display tables of the tracks and blades, makes the
    // video queue and every screen of the table by its class name (a class
    // that is not linked, or whose allocation fails, leaves its slot null)
    // and makes itself each screen's GUI. No screen is entered before the
    // first Update, which enters the logo screen (the history's only entry).
    qcGUI();
    // A copy shares the screens and the video queue without owning them; it
    // has no message box of its own until one is set on it.
    qcGUI(const qcGUI& other);
    qcGUI& operator=(const qcGUI&) = delete;
    // Destroys each owned screen once, the open message box and the video
    // queue; a copy destroys only its own message box.
    ~qcGUI() override;

    void Update(float dt);
    void Render(float dt);

    // Nothing when the index is on top of the history already, is not a
    // screen index (0-27) or has no screen; otherwise it is pushed and
    // entered at once (without OnLeave on the old screen) or after the
    // current screen has left and faded out.
    void PushScreen(u32 screen, bool immediate);
    // Nothing with fewer than two entries; otherwise the top is removed and
    // the current screen dropped at once (without OnLeave) or faded out.
    void PopScreen(bool immediate);
    // Null when the index is not in the history; otherwise the entries above
    // it are removed, the current screen leaves (at once or fading out), and
    // the index's entry is returned.
    const u32* BackToScreen(u32 screen, bool immediate);
    bool IsInHistory(u32 screen) const;
    // The screen on top of the history; -1 when the history is empty.
    s32 GetTopScreen() const { return history.count != 0 ? static_cast<s32>(history[history.count - 1]) : -1; }
    // The screen of an index; null past the table or for a screen that was
    // not made.
    qiScreen* GetScreen(u32 index) const;
    // Puts a screen in the table (destroying the one there) and owns it;
    // false past the table, on a copy (which owns no screen) and for a
    // screen that another slot holds already.
    bool SetScreen(u32 index, qiScreen* screen);
    // A new screen of the index's class, or null when the class is not
    // registered, is not a screen or its allocation failed.
    static qiScreen* CreateScreen(u32 index);

    // Destroys the open box and makes box the open one (null closes it).
    void SetMessageBox(qcMessageWidget* box);
    // The championship event's flags of the race settings by event kind
    // (0 circuit, 1 challenge, 2 hot lap, 3 cup, 4 hardcore, 5 eliminator);
    // a kind above 5 clears all four.
    void SetEventKind(int kind);

    // Opens the shared 2D batch over the device's viewport with fonts 2 and
    // 3 in opaque white; EndGuiDraw flushes them and closes it.
    void BeginGuiDraw();
    void EndGuiDraw();
    // Darkens and blurs what has been drawn so far, as behind a box: the
    // fonts flushed, the 3D pass ended and post-processed with the
    // backdrop record, then the 2D drawing opened again.
    void DarkenPass();

    // Input routing, once a frame from Update.
    void DispatchScreenInput();
    void DispatchMessageBoxInput();
    // Whether a controller other than the locked one may drive the screen.
    bool AcceptsInputFrom(const qsLocalPlayer& record) const;
    // Finds the locked menu controller's input record again (false when no
    // port is locked, no records were handed over, or none has that port).
    bool FindLockedController();
    // A network game that is not system link.
    bool IsOnlineGame() const { return race_settings.online != 0 && !system_link; }
    // The local controller record i (0-3) of the four handed over with
    // SetInputRecords; null without them.
    qsLocalPlayer* GetInputRecord(u32 i) const;
    // The four local controller records the GUI reads: the client session's
    // while one exists (the application hands them over and takes them back),
    // a tool's or test's otherwise. joined is the session's count of local
    // players (null: none).
    void SetInputRecords(qsLocalPlayer* records, const u32* joined = nullptr)
    {
        m_inputRecords = records;
        m_joinedCount = joined;
    }
    // How a record whose controller went is registered again under its port
    // with the session that owns the records (the application sets it with
    // them); without one nothing is registered.
    using PortMapper = void (*)(void* context, u32 port, qsLocalPlayer* record);
    void SetPortMapper(PortMapper mapper, void* context)
    {
        m_portMapper = mapper;
        m_portMapperContext = context;
    }
    // The local players that joined the session (0 without records).
    u32 GetJoinedLocalPlayers() const { return m_joinedCount != nullptr ? *m_joinedCount : 0; }
    // How the word of the session's in-race menu state is read (the
    // application sets it with the records); without one the word is 0.
    using MenuStateReader = u32 (*)(const void* context);
    void SetMenuStateReader(MenuStateReader reader, const void* context)
    {
        m_menuStateReader = reader;
        m_menuStateContext = context;
    }
    // The in-race menu state word, 0 without a client or menu state. The
    // screens take no input unless it is 0 (idle) or 5.
    u32 GetMenuStateWord() const;

    // Storage checks and the replay save (once a frame from Update).
    static constexpr int kDialogSaveFailed = 9;
    static constexpr int kDialogSaving = 11;
    static constexpr int kDialogSpaceWarning = 15;
    // The storage service: storage_device, else the application's.
    FiStorageDevice* GetStorage() const;
    // Room for a new profile while the current screen fades in; warns on
    // the profile screen once per entry when there is none.
    void CheckMemoryUnitSpace();
    // blocks is always 260: true on the profile screen (dialog state 0)
    // while the warning switch is on.
    bool NeedsSpaceWarning(const qiScreen* screen, u32& blocks) const;
    // Saves the requested replay (replay_object): the overwrite screen when
    // there is no room and no name, else the saving notice or the failure
    // notice.
    void SaveReplay();
    // A replay to save with its header figures: the GUI owns the object
    // from now on (a request before it goes), and saves it on its next
    // update under a new name (none chosen yet).
    void RequestReplaySave(FiObject* replay, const qcGUIStorage::qsReplayHeader& header);
    // The request ends: the object is destroyed, the name emptied.
    void ClearReplaySaveRequest();
    bool ListSavedProfiles(FcArray<FcUnicodeString>& names, FcUnicodeString& damaged) const;
    int ReadSaveHeader(const FcUnicodeString& name) const;
    // The name a player is shown under in online and split-screen games: the
    // signed-in account on that port with that user id (a holder's guests
    // share its id, so the port tells them apart), or the local profile's.
    FcString& GetPlayerDisplayName(FcString& out, u32 port, u64 userId) const;

    FcArray<qiScreen*> screens;
    qiScreen* current_screen = nullptr;
    s32 index_below_top = -1;
    u32 transition = kFadingIn;
    float fade_accumulator = 0.0f;
    float second_fade_accumulator = 0.0f;
    float fade = 1.0f;
    float second_fade = 0.0f;
    qcGUIVideoQueue* video_queue = nullptr;
    // Screen indices, oldest first; never empty after construction.
    FcArray<u32> history;
    qcMessageWidget* message_box = nullptr;
    // Boxes set so far: a box opened as another closes may take its
    // address, and watchers tell them apart by this count.
    u32 message_boxes_set = 0;
    qsRaceSettings race_settings;
    // Written by the main menu: 23 quick race, 24 championship, 25 time trial.
    s32 game_type = 0;
    // Render post-processes what the screen drew; cleared on entering.
    bool screen_effect = false;
    bool profile_flag = false;
    FcUnicodeString replay_to_overwrite;
    bool replay_save_started = false;
    // A system-link game: its players are named after the consoles'
    // profiles, not by the online service.
    bool system_link = false;
    // Every event, track, pilot and gallery item open (the unlock code).
    bool unlock_all = false;
    bool menu_open = false;
    bool space_warning_shown = false;
    // Storage figures of the last check; the warning switch that the start
    // screen sets and the profile screen clears.
    bool memory_unit_has_room = true;
    u32 blocks_short = 0;
    bool space_warning_switch = false;
    // The storage service of tests and tools; null: the application's.
    FiStorageDevice* storage_device = nullptr;
    // The replay to save as an object with its header figures (null: no
    // request; owned, see RequestReplaySave), and the header bytes, which
    // live until the save ends.
    FiObject* replay_object = nullptr;
    qcGUIStorage::qsReplayHeader replay_header;
    FcMemoryOutputArchive replay_header_stream;
    // The locked menu controller: its port (-1 none) and its input record.
    s32 locked_port = -1;
    qsLocalPlayer* locked_record = nullptr;
    // The last GUI sound the routing chose (kNoSound before any) and how
    // many it chose, whether or not a media manager was there to play them.
    u32 last_sound = kNoSound;
    u32 sound_count = 0;
    // Seconds the GUI has been updated, and frames drawn.
    float update_time = 0.0f;
    u32 render_count = 0;

private:
    void EnterTop();
    void DropCurrent();
    // Applies the filter of the locked controller; false skips the record.
    bool PassesLock(qsLocalPlayer& record);
    void PlaySound(u32 sound);

    bool m_ownsShared = true;
    qsLocalPlayer* m_inputRecords = nullptr;
    const u32* m_joinedCount = nullptr;
    PortMapper m_portMapper = nullptr;
    void* m_portMapperContext = nullptr;
    MenuStateReader m_menuStateReader = nullptr;
    const void* m_menuStateContext = nullptr;
};
