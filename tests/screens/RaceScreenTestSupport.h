/*
 * Stands in for what lies behind the race set-up screens so that tests can drive them and see what
 * they asked for. A link turns the screens' requests into plain values that a test compares, and a
 * storage wrapper passes calls to a created device while holding a save in progress for a chosen
 * number of polls. The fixture registers the link, creates the GUI and resets the shared progress
 * record before a test, then undoes this in TearDown. Storage is opt-in: until a test calls it,
 * the fixture attaches no device and names no profile.
 */
#pragma once

#include "gui/qcGUI.h"
#include "gui/qcMessageWidget.h"
#include "gui/qsLocalPlayer.h"
#include "screens/progress/qcProgress.h"
#include "screens/race/qcRaceSetupLink.h"
#include "services/device/TcDeviceHolder.h"
#include "services/locale/FcLocalisedStringRegistry.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/screens/BareScreen.h"
#include "tests/screens/ProgressTestSupport.h"
#include "tests/services/DiskTestSupport.h"
#include "widgets/menus/qcTapeMenuWidget.h"
#include "widgets/qcBladeStatisticsWidget.h"

#include <filesystem>
#include <string>
#include <vector>

// What the race set-up screens asked of the game, in place of the client,
// the race server and the switch to the race.
class tcRecordingRaceLink : public qcRaceSetupLink {
public:
    // One shape for every kind of request, so that a single vector keeps them in the order they
    // came. SetAutoGears(1, true) is stored as {"gears", 1, 1.0f}. Race starts go to their own
    // vector, so their order relative to these calls is not kept.
    struct sCall {
        std::string what;
        u32 a = 0;
        float b = 0.0f;
        // The float is compared exactly: an expected skill must be the very value the screen
        // passed.
        bool operator==(const sCall&) const = default;
    };

    // Every non-null record maps to the one number in player, so set that before the screen asks.
    // Null gives kNoPlayer, which the two setters below drop.
    u8 PlayerOf(const qsLocalPlayer* record) const override { return record != nullptr ? player : kNoPlayer; }
    void SetCharacter(u8 p, u32 character) override
    {
        // A request for no player or an out-of-range character leaves no entry; a test notices it
        // only as a missing call.
        if (p != kNoPlayer && character < kCharacters) {
            calls.push_back({"character", character, static_cast<float>(p)});
        }
    }
    void SetAutoGears(u8 p, bool autoGears) override
    {
        if (p != kNoPlayer) {
            calls.push_back({"gears", autoGears ? 1u : 0u, static_cast<float>(p)});
        }
    }
    bool HasRaceServer() const override { return true; }
    void SetLobbyTrack(u32 track, u32 value) override { calls.push_back({"lobby", track, static_cast<float>(value)}); }
    void SetAISkill(float skill) override { calls.push_back({"skill", 0, skill}); }
    bool StartRace(qcGUI&, const qsRaceSettings& settings) override
    {
        // Stored before the answer is given, so a start refused through track_loads still counts.
        starts.push_back(settings);
        return track_loads;
    }
    // Only index 0 gets the prepared result, whatever player is set to; other indexes get a
    // default one.
    qsRaceResult PlayerResult(u32 p) const override { return p == 0 ? result : qsRaceResult(); }

    u8 player = 1;
    bool track_loads = true;
    qsRaceResult result;
    std::vector<sCall> calls;
    std::vector<qsRaceSettings> starts;
};

// A storage device that passes every call to the console's and answers a
// save "in progress" for the first busy_polls polls.
class tcSlowStorage final : public FiStorageDevice {
public:
    void SetInner(FiStorageDevice* inner) { m_inner = inner; }
    FiObject* Clone() const override { return nullptr; }
    bool BeginSave(u32 v, const FcUnicodeString& n, const FcString& i, u32 k, FiObject* o, const u8* e,
                   u32 s) override
    {
        ++begun;
        // Restarting the count gives each save its own full delay. Both counters change before the
        // inner device answers, so a save it refuses is counted too.
        m_polls = 0;
        return m_inner->BeginSave(v, n, i, k, o, e, s);
    }
    u32 ContinueSave(float& progress) override
    {
        // With busy_polls at 2, the first two polls compare 0 and 1 and report half done; the
        // third compares 2 and reaches the inner device, which has not been polled until then. At
        // 0 nothing is held back.
        if (m_polls++ < busy_polls) {
            progress = 0.5f;
            return kSaveInProgress;
        }
        return m_inner->ContinueSave(progress);
    }
    bool Load(u32 v, const FcUnicodeString& n, u32 k, FiObject*& o, u8* e, u32 c, u32& s) override
    {
        return m_inner->Load(v, n, k, o, e, c, s);
    }
    u32 GetProgress(float& progress) override { return m_inner->GetProgress(progress); }
    bool DeleteSave(u32 v, const FcUnicodeString& n) override { return m_inner->DeleteSave(v, n); }
    void ListSaves(u32 v, u32 k, FcList<FcUnicodeString>& names) override { m_inner->ListSaves(v, k, names); }
    u32 LoadSaveInfo(u32 v, const FcUnicodeString& n, u32 k, u32& b, FsFileTime& t, u8* e, u32 c, u32& s) override
    {
        return m_inner->LoadSaveInfo(v, n, k, b, t, e, c, s);
    }
    FcArray<u32>& GetVolumes(FcArray<u32>& volumes) override { return m_inner->GetVolumes(volumes); }
    bool Refresh() override { return m_inner->Refresh(); }
    bool GetVolumeFlags(u8 (&flags)[2 * kVolumeCount]) override { return m_inner->GetVolumeFlags(flags); }
    bool IsVolumeReady(u32 v) override { return m_inner->IsVolumeReady(v); }
    bool QueryVolume(u32 v) override { return m_inner->QueryVolume(v); }
    void OpenStorageManager(u32 blocks) override { m_inner->OpenStorageManager(blocks); }
    bool HasFreeSpace(u32 v, u32 blocks) override { return m_inner->HasFreeSpace(v, blocks); }

    u32 busy_polls = 0;
    u32 begun = 0;

private:
    // Not owned: the fixture's holder creates and destroys it. The forwarding calls use it
    // unchecked, so SetInner must come first.
    FiStorageDevice* m_inner = nullptr;
    u32 m_polls = 0;
};

// A GUI with the race set-up screens' world around it: the recording link,
// an empty progress record and definition tables, the drives of the test
// and, on request, a storage device with a profile loaded.
class RaceScreenTest : public DriveTest {
protected:
    void SetUp() override
    {
        DriveTest::SetUp();
        CleanProgress();
        // The link is a member of this fixture, so TearDown has to unregister it before the
        // fixture goes.
        qcRaceSetupLink::Set(&link);
        qcBladeStatisticsWidget::ResetBarAnimation();
        gui = qcGUI::Create();
        ASSERT_NE(gui, nullptr);
        FillEmptySlots(*gui);
        records[0].kind = qsLocalPlayer::kJoined;
        // Keys show as keys: no language file is loaded here.
        m_texts = GetLocalisedStringRegistry().map;
        // Cleared only after the map was kept in m_texts, from which TearDown restores it for
        // later tests.
        GetLocalisedStringRegistry().map.Clear();
    }
    void TearDown() override
    {
        // Detached first, so that the GUI is destroyed without a pointer to the wrapper, and the
        // device goes only after the GUI.
        gui->storage_device = nullptr;
        gui->Destroy();
        m_device.Destroy();
        qcRaceSetupLink::Set(nullptr);
        CleanProgress();
        GetLocalisedStringRegistry().map = m_texts;
        DriveTest::TearDown();
    }
    // Puts the screen into its slot and makes it the GUI's current one.
    template <typename Screen>
    Screen* Install(u32 slot)
    {
        Screen* screen = Screen::Create();
        // An ASSERT would need a function returning void, so failures here are recorded and the
        // code runs on.
        EXPECT_NE(screen, nullptr);
        screen->p_gui = gui;
        EXPECT_TRUE(gui->SetScreen(slot, screen));
        return screen;
    }
    // Folders under a kind ("blades", "tracks") of the content drive,
    // mounted as one volume.
    void MakeFolders(const char* kind, std::initializer_list<const char*> names, const char* base = "")
    {
        for (const char* name : names) {
            // The base is joined directly to the kind and must bring its own slash: "x/" with
            // "blades" and "a" gives drives/d/x/blades/a.
            std::filesystem::create_directories(Path(std::string("drives/d/") + base + kind + "/" + name));
        }
        // A failed mount ends only this helper; the calling test continues.
        ASSERT_NE(Mount(0, base), nullptr);
    }
    // The storage device, slow for busy_polls polls, and a loaded profile.
    tcSlowStorage& Storage(u32 busyPolls = 0)
    {
        // Made once per test. A later call only changes the delay and attaches the same wrapper
        // again, so begun keeps its count.
        if (m_device.Get() == nullptr) {
            EXPECT_TRUE(m_device.Create("FStorageDeviceXbox"));
            m_slow.SetInner(m_device.Get());
        }
        m_slow.busy_polls = busyPolls;
        gui->storage_device = &m_slow;
        record.no_profile = false;
        record.SetProfileName(FcUnicodeString(u"Racer"));
        return m_slow;
    }
public:
    // Runs before and after each test because the progress record is shared: a player index or
    // running event left in it would reach the next test.
    static void CleanProgress()
    {
        qcProgress::ClearDefinitions();
        qsProgressDatabase& progress = qcProgress::GetProgressDatabase();
        qcProgress::ResetProgressDatabase(progress);
        progress.lap_times.count = 0;
        progress.event_in_progress = false;
        progress.announcing_results = false;
        progress.player_index = 0;
        progress.current_player = 0;
    }
    // Selects the entry whose key text is key.
    static void SelectKey(qcTapeMenuWidget& tape, const char* key)
    {
        // The search moves the selection itself and stops on the first match. Without a match the
        // last entry stays selected and the test is marked failed, but goes on.
        for (u32 i = 0; i < tape.GetCount(); ++i) {
            tape.ScrollTo(i);
            if (Narrow(tape.RingEntryFromNewest(tape.selected)->tag) == key) {
                return;
            }
        }
        ADD_FAILURE() << "no entry " << key;
    }
    static std::string Narrow(const FcUnicodeString& text)
    {
        std::string out;
        for (u32 i = 0; i < text.GetLength(); ++i) {
            // Only the low byte survives, so U+0141 becomes "A". Compare plain ASCII texts with
            // this.
            out += static_cast<char>(text.GetChars()[i] & 0xFF);
        }
        return out;
    }
    // The tape's entries left to right as "title/key/state".
    static std::vector<std::string> Entries(const qcTapeMenuWidget& tape)
    {
        std::vector<std::string> out;
        for (const qsTapeMenuEntry& e : tape.entries) {
            out.push_back(Narrow(e.title) + "/" + Narrow(e.tag) + "/" + std::to_string(e.state));
        }
        return out;
    }
    static const qsTapeMenuEntry& Selected(const qcTapeMenuWidget& tape) { return *tape.RingEntryFromNewest(tape.selected); }
    // The tape counts its selection back from the newest entry; this turns it round. With five
    // entries, selected 0 gives 4 and selected 4 gives 0. The tape must not be empty.
    static u32 SelectedIndex(const qcTapeMenuWidget& tape) { return tape.GetCount() - 1 - tape.selected; }

protected:
    tcRecordingRaceLink link;
    qcGUI* gui = nullptr;
    qsLocalPlayer records[4];
    qsProgressDatabase& record = qcProgress::GetProgressDatabase();

private:
    TcDeviceHolder<FiStorageDevice> m_device;
    tcSlowStorage m_slow;
    FcMap<u32, FcString> m_texts;
};
