/*
 * Runs the GUI and its screens inside a test, with the film player, the save storage, the online
 * service and the pads replaced by doubles the test can steer. The fixture owns the film and
 * storage devices, plugs them into the GUI in SetUp and destroys the GUI in TearDown, so they
 * outlive it. Step carries one frame through in a fixed order: clock, pads, the four player
 * records, the GUI's update. A save goes through two stages, BeginSave holding it pending and
 * ContinueSave moving it into the list that loading and listing read. Tests set the doubles'
 * public fields beforehand and read their counters and logs afterwards.
 */
#pragma once

// What the boot screens' tests share: a GUI with the screens installed over
// a scripted movie device, a save storage in memory, pads on scripted
// ports, the region setting and the progress record put back afterwards.
#include "client/input/qcInput.h"
#include "core/files/FiFileVolume.h"
#include "core/time/FsFileTime.h"
#include "gui/qcGUI.h"
#include "gui/qcGUIVideoQueue.h"
#include "gui/qcMessageWidget.h"
#include "gui/qsLocalPlayer.h"
#include "platform/settings/PlatformSettings.h"
#include "screens/frontend/qcLocaleSelect.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgress.h"
#include "server/race/qiClientOnlineManager.h"
#include "services/movie/FiMovie.h"
#include "services/movie/FiMovieDevice.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/screens/BareScreen.h"
#include "tests/client/InputTestSupport.h"
#include "tests/screens/tsScriptedPadSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Keeps the low byte of each character, so names compare exactly only up to 0xFF: 0x0141 would
// come out as 0x41, "A".
inline std::string NarrowName(const FcUnicodeString& name)
{
    std::string out;
    for (u32 i = 0; i < name.GetLength(); ++i) {
        out.push_back(static_cast<char>(name.GetChars()[i] & 0xFF));
    }
    return out;
}

// Goes through a C string, so a name with a zero byte inside would end there.
inline FcUnicodeString WideName(const std::string& name)
{
    return FcUnicodeString::FromString(FcString(name.c_str()));
}

// Films that play for a set number of updates; names listed in
// missing cannot be opened.
class tsFilm : public FiMovie {
public:
    // The film holds a reference to the device's list, so the device has to outlive the films it
    // opened.
    tsFilm(std::vector<std::string>& ended, std::string name, int frames)
        : m_ended(ended), m_name(std::move(name)), m_frames(frames) {}
    // The end is logged on destruction, so a film dropped half way is listed just like one that
    // ran out.
    ~tsFilm() override { m_ended.push_back(m_name); }
    FiObject* Clone() const override { return nullptr; }
    // Counts down before comparing: with 30 frames the first 29 updates return true and the 30th
    // returns false.
    bool Update(float) override { return --m_frames > 0; }
    void Draw() override {}

private:
    std::vector<std::string>& m_ended;
    std::string m_name;
    int m_frames;
};

class tsFilmDevice : public FiMovieDevice {
public:
    FiObject* Clone() const override { return nullptr; }
    bool Init() override { return true; }
    void Shutdown() override {}
    // The name is logged before the refusal, so a test can see that a missing film was asked for.
    // The device keeps no pointer to the film; whoever receives it has to delete it.
    FiMovie* OpenMovie(const FcString& name, bool) override
    {
        opened.push_back(name.GetChars());
        if (all_missing) {
            return nullptr;
        }
        return new (std::nothrow) tsFilm(ended, name.GetChars(), frames);
    }
    // Read when a film is opened; a change affects later films, not those already playing.
    int frames = 30;
    bool all_missing = false;
    std::vector<std::string> opened;
    std::vector<std::string> ended;
};

// Saves in memory, in the order written; a save's object is kept as a copy.
class tsMemoryStorage : public FiStorageDevice {
public:
    struct tsSave {
        std::string name;
        std::vector<u8> extra;
        FsFileTime time;
        // BeginSave does not set this, so a save written through it is listed with 3 blocks.
        u32 blocks = 3;
        // Copies of a save share this object. BeginSave makes a new one instead of writing into
        // the old, so a stored save keeps its contents while the next is pending.
        std::shared_ptr<qcProfileWrapper> profile;
        bool damaged = false;     // Load fails
        bool wrong_class = false; // Load gives another kind of object
    };
    ~tsMemoryStorage() override { DropPending(); }
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return FiStorageDevice::GetStaticClass(); }

    // Takes copies of the name, the extra bytes and the profile, so the caller's buffers may go
    // before the save is committed. Refused attempts are counted in begins too.
    bool BeginSave(u32, const FcUnicodeString& name, const FcString&, u32, FiObject* object, const u8* extra,
                   u32 extraSize) override
    {
        ++begins;
        if (!accept_saves) {
            return false;
        }
        DropPending();
        pending = tsSave{};
        pending.name = NarrowName(name);
        pending.extra.assign(extra, extra + extraSize);
        // Another kind of object leaves profile null, and Load later answers such a save with an
        // object of another class.
        if (auto* wrapper = dynamic_cast<qcProfileWrapper*>(object)) {
            pending.profile = std::make_shared<qcProfileWrapper>(*wrapper);
        }
        has_pending = true;
        return true;
    }
    // With polls_before_done at 2, two calls report half way and the third commits. The counter is
    // used up by that, so the next save ends on its first poll unless the test sets it again.
    u32 ContinueSave(float& progress) override
    {
        if (!has_pending) {
            return kSaveFailed;
        }
        if (polls_before_done > 0) {
            --polls_before_done;
            progress = 0.5f;
            return kSaveInProgress;
        }
        // Cleared before the failure check, so a failed save is over as well and the saves already
        // listed stay as they were.
        has_pending = false;
        if (fail_saves) {
            return kSaveFailed;
        }
        progress = 1.0f;
        // The running write count goes into the last field, which gives later saves later times
        // until the byte wraps to 0 at the 256th write.
        pending.time = FsFileTime{2026, 1, 1, 10, 0, static_cast<u8>(++writes)};
        Put(pending);
        return kSaveDone;
    }
    bool Load(u32, const FcUnicodeString& name, u32, FiObject*& object, u8*, u32, u32&) override
    {
        ++loads;
        const tsSave* save = Find(NarrowName(name));
        // Leaves before touching object, so after a failed load the caller still has the one it
        // passed in.
        if (save == nullptr || save->damaged) {
            return false;
        }
        // The object passed in is destroyed and the reference pointed at a new one; other pointers
        // to the old object are dead after a successful load.
        if (object != nullptr) {
            object->Destroy();
            object = nullptr;
        }
        if (save->wrong_class || save->profile == nullptr) {
            object = qcLocaleSelect::Create();
        } else {
            qcProfileWrapper* copy = qcProfileWrapper::Create();
            *copy = *save->profile;
            object = copy;
        }
        return true;
    }
    // Load has done its work by the time it returns, so this reports full progress at once, with
    // whatever status the test has put in load_status.
    u32 GetProgress(float& progress) override
    {
        progress = 1.0f;
        return load_status;
    }
    bool DeleteSave(u32, const FcUnicodeString& name) override
    {
        if (refuse_deletes) {
            return false;
        }
        for (size_t i = 0; i < saves.size(); ++i) {
            if (saves[i].name == NarrowName(name)) {
                // Moves the later saves down one place, so pointers got from Find must not be used
                // afterwards.
                saves.erase(saves.begin() + static_cast<long>(i));
                return true;
            }
        }
        return false;
    }
    void ListSaves(u32, u32, FcList<FcUnicodeString>& names) override
    {
        names.Clear();
        for (const tsSave& save : saves) {
            names.Insert(WideName(save.name));
        }
    }
    // For an unknown name the outputs are left untouched.
    u32 LoadSaveInfo(u32, const FcUnicodeString& name, u32, u32& blocks, FsFileTime& time, u8* extra, u32 capacity,
                     u32& extraSize) override
    {
        const tsSave* save = Find(NarrowName(name));
        if (save == nullptr) {
            return kInfoInvalid;
        }
        blocks = save->blocks;
        time = save->time;
        extraSize = static_cast<u32>(save->extra.size());
        // The size is reported even when the bytes do not fit: a 4-byte record with a capacity of
        // 2 gives extraSize 4, an unwritten buffer and kInfoValid, so callers have to compare the
        // size themselves.
        if (extra != nullptr && extraSize != 0 && extraSize <= capacity) {
            std::memcpy(extra, save->extra.data(), extraSize);
        }
        return kInfoValid;
    }
    FcArray<u32>& GetVolumes(FcArray<u32>& volumes) override
    {
        volumes.Add(kUserVolume);
        return volumes;
    }
    bool Refresh() override { return true; }
    bool GetVolumeFlags(u8 (&)[2 * kVolumeCount]) override { return false; }
    bool IsVolumeReady(u32) override { return true; }
    bool QueryVolume(u32) override { return true; }
    void OpenStorageManager(u32 blocks) override { storage_screen_blocks.push_back(blocks); }
    // A request for exactly free_blocks still fits.
    bool HasFreeSpace(u32, u32 blocks) override { return blocks <= free_blocks; }

    // A save with the given marker (1 a profile) written at that time.
    void AddSave(const std::string& name, u32 marker, FsFileTime time, u32 blocks = 3)
    {
        tsSave save;
        save.name = name;
        // The marker goes in lowest byte first, so 1 is stored as 1, 0, 0, 0.
        save.extra = {static_cast<u8>(marker), static_cast<u8>(marker >> 8), static_cast<u8>(marker >> 16),
                      static_cast<u8>(marker >> 24)};
        save.time = time;
        save.blocks = blocks;
        save.profile = std::make_shared<qcProfileWrapper>();
        Put(save);
    }
    // The pointer goes into the vector, so it holds until a save is added or erased.
    tsSave* Find(const std::string& name)
    {
        for (tsSave& save : saves) {
            if (save.name == name) {
                return &save;
            }
        }
        return nullptr;
    }

    std::vector<tsSave> saves;
    tsSave pending;
    bool has_pending = false;
    bool accept_saves = true;
    bool fail_saves = false;
    bool refuse_deletes = false;
    u32 polls_before_done = 0;
    u32 load_status = kSaveDone;
    u32 free_blocks = 100000;
    u32 begins = 0;
    u32 loads = 0;
    u32 writes = 0;
    std::vector<u32> storage_screen_blocks;

private:
    // Keeps names unique: a save under an existing name takes the old one's place in the order, a
    // new name goes to the end.
    void Put(const tsSave& save)
    {
        if (tsSave* old = Find(save.name)) {
            *old = save;
        } else {
            saves.push_back(save);
        }
    }
    void DropPending() { pending = tsSave{}; }
};

// An online service as the boot screens ask it, with answers the test sets.
class tsOnlineManager : public qiClientOnlineManager {
public:
    FiObject* Clone() const override { return nullptr; }
    FiClass* GetClass() const override { return qiClientOnlineManager::GetStaticClass(); }
    void Update(float) override {}
    bool IsLoggedOn() const override { return false; }
    bool UpdateSession(u32, u32, u32, u32, u32, u32) override { return true; }
    bool IsSilentlySignedIn() const override { return silently_signed_in; }
    const qsOnlinePlayerInfo* GetSilentSignInState() const override { return &silent; }
    // Also clears the signed-in answer, so what is asked after a log-off agrees with it.
    bool Logoff() override
    {
        ++logoffs;
        silently_signed_in = false;
        return true;
    }
    // Counts the request without signing in; a test that wants it to succeed sets
    // silently_signed_in itself.
    bool BeginSilentSignIn() override
    {
        ++silent_sign_ins;
        return true;
    }
    bool HasAcceptedInvite() const override { return invite; }
    bool TakeInvitedUser(FcString* name, qsOnlinePlayerInfo* inviter, bool clear) override
    {
        if (name != nullptr) {
            *name = FcString("Other Game");
        }
        if (inviter != nullptr) {
            *inviter = invited_by;
        }
        if (clear) {
            invite = false;
        }
        return invite;
    }
    bool silently_signed_in = false;
    qsOnlinePlayerInfo silent;
    bool invite = false;
    // The inviter's record as the service gives it: the session id in the
    // pass-code and guest words.
    qsOnlinePlayerInfo invited_by;
    u32 logoffs = 0;
    u32 silent_sign_ins = 0;
};

// The GUI and its screens over the test's devices, stepped frame by frame
// with scripted pads.
class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        // Remembers whether the key was there at all, so that TearDown can remove it again instead
        // of leaving an empty value behind.
        m_hadRegion = settings.Has("region");
        m_region = settings.Get("region", "");
        SetRegion(1);
        ResetRecord();
        gui = qcGUI::Create();
        ASSERT_NE(gui, nullptr);
        // The GUI's own queue has to be deleted before its pointer is overwritten by the one that
        // plays from films.
        delete gui->video_queue;
        gui->video_queue = new qcGUIVideoQueue(&films);
        gui->storage_device = &storage;
        FillEmptySlots(*gui);
        gui->SetInputRecords(records);
    }
    void TearDown() override
    {
        SetClientOnlineManager(nullptr);
        // The storage is a member of the fixture, so it is taken off the GUI before the GUI is
        // destroyed.
        gui->storage_device = nullptr;
        gui->Destroy();
        m_pads.Close();
        platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
        if (m_hadRegion) {
            settings.Set("region", m_region);
        } else {
            settings.Unset("region");
        }
        ResetRecord();
    }
    // The database is shared by the whole process, hence the reset both before and after a test.
    static void ResetRecord()
    {
        qsProgressDatabase& record = qcProgress::GetProgressDatabase();
        qcProgress::ResetProgressDatabase(record);
        record.player_index = 0;
    }
    static void SetRegion(u32 region)
    {
        platform::PlatformSettings::Instance().Set("region", std::to_string(region));
    }
    // Pads that follow the script (see ScriptedPadCalls).
    void UsePads(const char* script)
    {
        std::string error;
        // A failed assertion here ends this helper alone; the calling test runs on.
        ASSERT_TRUE(m_pads.Open(script, error)) << error;
    }
    // One frame of dt seconds: the pads read, then the GUI's update.
    void Step(float dt = 1.0f / 60.0f)
    {
        // Without controllers the records are left alone, so a yoke the test filled by hand
        // survives the step.
        if (const qcInput* set = m_pads.Controllers()) {
            // Rounded to whole milliseconds: a frame of 1/60 s advances the clock by 17.
            m_clock.Advance(static_cast<u32>(dt * 1000.0f + 0.5f));
            m_pads.Poll();
            for (u32 i = 0; i < 4; ++i) {
                records[i].controller = i < set->controllers.count ? set->controllers[i] : nullptr;
                if (records[i].controller != nullptr) {
                    records[i].controller->Update(records[i].yoke);
                    records[i].controller->ApplyRepeat(records[i].yoke);
                } else {
                    // A record without a pad gets a blank yoke, or the last presses of a removed
                    // pad would stay in force.
                    records[i].yoke = qcYoke();
                }
            }
        }
        // Comes after the pads, so a press read in this frame is acted on in the same frame.
        gui->Update(dt);
        ++frame;
    }
    void Steps(u32 n, float dt = 1.0f / 60.0f)
    {
        for (u32 i = 0; i < n; ++i) {
            Step(dt);
        }
    }
    // Steps until the screen is on top and shown (at most n frames).
    bool StepUntilShown(u32 screen, u32 n = 600)
    {
        for (u32 i = 0; i < n; ++i) {
            // The top of the history can name a screen before the GUI has switched to it and faded
            // it in, hence the three conditions. They are checked before stepping, so a screen
            // already shown costs no frame.
            if (gui->GetTopScreen() == static_cast<s32>(screen) && gui->transition == qcGUI::kShown &&
                gui->current_screen == gui->GetScreen(screen)) {
                return true;
            }
            Step();
        }
        return false;
    }
    // Makes the screen current and shown at once, as if the road led there.
    template <typename Screen>
    Screen* Enter(u32 index)
    {
        // The history is cut down to this one screen and the current one forgotten, so that the
        // step below has to switch to it. The transition is then set to its end by hand. The
        // result is null if the screen at that index is not a Screen.
        gui->history.count = 0;
        gui->history.Add(index);
        gui->current_screen = nullptr;
        Step();
        gui->transition = qcGUI::kShown;
        gui->fade = 1.0f;
        return dynamic_cast<Screen*>(gui->GetScreen(index));
    }
    std::vector<u32> History() const { return {gui->history.begin(), gui->history.end()}; }

    qcGUI* gui = nullptr;
    tsFilmDevice films;
    tsMemoryStorage storage;
    qsLocalPlayer records[4];
    u32 frame = 0;

private:
    tsScriptedPadSet m_pads;
    tsClock m_clock;
    bool m_hadRegion = false;
    std::string m_region;
};
