#pragma once

#include "core/archive/FcMemoryOutputArchive.h"
#include "core/containers/FcArray.h"
#include "core/string/FcUnicodeString.h"
#include "screens/base/qcScreenBase.h"

class FiStorageDevice;
class qcEuropeanKeyboardWidget;
class qcProfileWrapper;
class qcTapeMenuWidget;
class qcTitleWidget;
struct FsFileTime;

// After the title screen: create a profile (a name typed on the on-screen
// keyboard, saved at once), load a saved one, delete one, or play without
// a profile; every way forward leads to the main menu. All of it is one tape
// in two contents (the top menu and the profile list); questions and
// notices are message boxes routed by the dialog state.
class qcProfileScreen : public qcScreenBase {
    FC_DECLARE_CLASS(qcProfileScreen);

public:
    // Dialog states.
    static constexpr int kSaveExists = 2;
    static constexpr int kAutoSave = 4;
    static constexpr int kDeleteQuestion = 12;
    static constexpr int kDeleteFailed = 13;
    static constexpr int kNameOrLoadNotice = 14;
    static constexpr int kNotEnoughSpace = 16;
    // Blocks a new profile needs at least, and those the failure quotes.
    static constexpr u32 kCreateBlocks = 4;
    static constexpr u32 kProfileBlocks = 260;
    // Names starting with this are the replays' own.
    static constexpr const char* kReservedPrefix = "REPLAY";
    // A profile whose name holds it opens everything.
    static constexpr const char* kUnlockCode = "LANTERNS";
    // The GUI's title icon while the profiles are chosen.
    static constexpr s32 kTitleIcon = 33;
    // Longest name kept (the keyboard's width limit stops well before).
    static constexpr u32 kNameLimit = 32;
    // Tape pictures.
    static constexpr u32 kProfilePicture = 31;

    qcProfileScreen();
    qcProfileScreen(const qcProfileScreen&) = delete;
    qcProfileScreen& operator=(const qcProfileScreen&) = delete;
    ~qcProfileScreen() override;

    void Update(float dt, int state, float fade) override;
    void Render(float dt, int state, float fade) override;
    bool OnDirection(int direction, int controller, qsLocalPlayer* record) override;
    int OnAccept(int controller, qsLocalPlayer* record) override;
    bool OnBack(int controller, qsLocalPlayer* record) override;
    bool OnButtonX(int controller, const FsInputControlState* record) override;
    void OnEnter(qcGUIVideoQueue* videos) override;
    void OnLeave(qcGUIVideoQueue* videos) override;
    bool OnMessageBoxOverwrite() override;
    bool OnMessageBoxContinue() override;
    bool OnMessageBoxProceed() override;
    bool OnMessageBoxDismiss() override;
    bool ShowSaveFailedMessage() override;
    bool OnMessageBoxConfirm() override;
    virtual void ShowLoadFailedMessage(const FcUnicodeString& name);

    void BuildTopMenu();
    void BuildProfileList();
    bool OnLoadGame();
    bool OnCreateProfile();
    bool OnProfileSelected();
    bool OnContinueWithoutProfile();
    bool OnNameEntered();
    void SaveNewProfile();

    static bool ContainsText(const FcUnicodeString& text, const char* part);
    // A name the keyboard could have typed: printable, not empty, within
    // kNameLimit.
    static bool IsAcceptableName(const FcString& name);
    // Applies the current player's settings: the controllers' layouts and
    // the three volumes.
    static void ApplyPlayerSettings();

    qcTitleWidget* title = nullptr;
    qcTapeMenuWidget* tape = nullptr;
    qcEuropeanKeyboardWidget* keyboard = nullptr;
    bool keyboard_open = false;
    float keyboard_fade = 0.0f;
    bool load_pending = false;
    bool save_pending = false;
    FiObject* loaded_profile = nullptr;
    FcUnicodeString working_name;
    float storage_progress = 0.0f;
    FcArray<FcUnicodeString> profile_names;
    bool list_shown = false;
    // The record a new profile's save writes, and its extra information;
    // both live until the save ends.
    qcProfileWrapper* saving_profile = nullptr;
    FcMemoryOutputArchive extra_stream;

private:
    FiStorageDevice* Storage() const;
    void OpenNotice(const FcString& titleText, const FcString& text, int state, u32 preview = 15);
    void OpenQuestion(const char* titleKey, const FcString& titleText, const FcString& text, const char* first,
                      const char* second, int state);
    bool BeginProfileSave(u32 volume, const FcUnicodeString& name);
    void PollStorage();
    void ApplyLoadedProfile();
    void DestroyKeyboard();
    void ContinueWithoutProfile();
    const FcUnicodeString* SelectedName() const;
};
