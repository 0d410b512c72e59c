// The online service failing a console that plays from power-on, headless
// on a scripted pad. Signed in and on the online menu, the console loses
// qvonline (killed outright): its error screen tells of the lost connection,
// and cancelled it leads back to the logon screen; the console closes with
// status 0, its profile save and its account list as they were. A service
// that wants a newer game refuses the sign-in: the error screen offers the
// update, which the console then names. A service full of consoles answers
// a third that it is too busy: once a console signs out, the player's
// "continue" signs it in.
#include "core/archive/FcMemoryOutputArchive.h"
#include "gui/qcGUI.h"
#include "platform/settings/PlatformSettings.h"
#include "screens/progress/qcProfileWrapper.h"
#include "screens/progress/qcProgress.h"
#include "screens/progress/qsProgressDatabase.h"
#include "services/device/TcDeviceHolder.h"
#include "services/storage/FiStorageDevice.h"
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/GameConsole.h"
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/support/FreePortPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace qvtest;

namespace {

namespace fs = std::filesystem;

// A profile saved in the drive folder as the profile screen saves one: its
// name and a championship event attempted.
bool SaveProfile(const std::string& saves, const char* name)
{
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    const bool had = settings.Has("save-dir");
    const std::string before = settings.Get("save-dir", "");
    settings.Set("save-dir", saves);
    auto record = std::make_unique<qsProgressDatabase>();
    qcProgress::ResetProgressDatabase(*record);
    record->SetProfileName(FcUnicodeString::FromString(FcString(name)));
    record->event_attempted[3] = true;
    qcProfileWrapper* profile = qcProfileWrapper::Create();
    TcDeviceHolder<FiStorageDevice> storage;
    bool written = profile != nullptr && storage.Create("FStorageDeviceXbox");
    if (written) {
        profile->CaptureFromDatabase(*record);
        FcMemoryOutputArchive extra;
        extra.Nat32(qcProfileWrapper::kProfileMarker);
        written = storage->BeginSave(qcProfileWrapper::kVolume, record->profile_name, FcString("icon/championship.ico"),
                                     FiStorageDevice::kKindGame, profile, extra.Data(), extra.Size());
        float progress = 0.0f;
        u32 status = FiStorageDevice::kSaveInProgress;
        while (written && status == FiStorageDevice::kSaveInProgress) {
            status = storage->ContinueSave(progress);
        }
        written = written && status == FiStorageDevice::kSaveDone;
    }
    if (profile != nullptr) {
        profile->Destroy();
    }
    storage.Destroy();
    if (had) {
        settings.Set("save-dir", before);
    } else {
        settings.Unset("save-dir");
    }
    return written;
}

// Every file under the folder with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().string()] = ReadFile(entry.path().string());
        }
    }
    return files;
}

// Starts the console on its address with the session's data port pair and
// the discovery's apart, against the service with the account list.
bool StartConsole(GameConsole& console, const tsPadScript& script, const std::string& address,
                  const ServiceProcess& service, const AccountTool& list)
{
    const int port = FreeUdpPortPair();
    const int discovery = FreeUdpPortPairApartFrom(port);
    return console.Start(script, address, port, discovery, service.Url(), list.File());
}

// The error screen's question and the start of its text (the box's lines
// are joined as they wrap).
const std::string kQuestion = "box 14 12 Online";
const std::string kLost = "box text The connection to the online service was";

// Waits until the console's output holds the text (at most `seconds`).
bool OutputHolds(const GameConsole& console, const std::string& text, int seconds)
{
    for (int i = 0; i < seconds * 20; ++i) {
        if (console.Output().find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

TEST(QuintavaleOnlineFailures, TheServiceKilledUnderTheOnlineMenuLeadsBackToTheLogonScreen)
{
    TempFolder folder("quintavale-online-failures");
    ASSERT_FALSE(folder.Path().empty());
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.24", "sqlite:" + (folder / "service.sqlite"), folder.Path())) << service.Log();
    AccountTool list(folder / "accounts.json");
    ASSERT_EQ(list.Create("Dana", service.Url()).size(), 64u) << service.Log();

    GameConsole console(folder, "console");
    const std::string saves = console.Folder() + "/u";
    ASSERT_TRUE(SaveProfile(saves, "ACE"));
    const auto savesBefore = FilesUnder(saves);
    const std::string accountsBefore = ReadFile(list.File());

    // The space warning taken, "ACE" loaded, the online entry; Dana signs
    // in. Once the service is lost the error screen's question is
    // cancelled.
    tsPadScript script = SkipFilmsAndStart(1);
    script.Wait("box 18 15", 20).A().Pause(30).A().Pause(10).A();
    FromTheMainMenuToTheLogonScreen(script);
    SignIn(script);
    script.Wait(kLost, 30).B();
    ASSERT_TRUE(StartConsole(console, script, "127.0.0.8", service, list));
    const auto dump = [&] { return console.Output() + "--- service\n" + service.Log(); };
    ASSERT_TRUE(console.WaitFor(On(qcGUI::kScreenOnlineMenu), 240)) << dump();

    ASSERT_EQ(service.Stop(SIGKILL), -1);
    ASSERT_TRUE(console.WaitFor(On(qcGUI::kScreenOnlineLogon), 120, 2)) << dump();
    const std::string trace = console.Trace();
    EXPECT_EQ(MissingInOrder(trace, {On(qcGUI::kScreenMainMenu), On(qcGUI::kScreenOnlineLogon),
                                     On(qcGUI::kScreenOnlineMenu), On(qcGUI::kScreenReboot), kQuestion, kLost,
                                     On(qcGUI::kScreenOnlineLogon)}),
              "")
        << trace;
    // "ACE" loaded: no load-failed notice.
    EXPECT_EQ(trace.find("box 18 14"), std::string::npos) << trace;
    const int status = console.Stop();
    const std::string output = console.Output();
    EXPECT_EQ(status, 0) << output.substr(output.size() > 9000 ? output.size() - 9000 : 0);

    // Nothing lost: the save as it was written, still loading as "ACE"; the
    // account list as it was.
    EXPECT_EQ(FilesUnder(saves), savesBefore);
    qcProfileWrapper* ace = nullptr;
    ASSERT_TRUE(LoadSavedProfile(console.Folder(), u"ACE", ace));
    ace->Destroy();
    EXPECT_EQ(ReadFile(list.File()), accountsBefore);
}

TEST(QuintavaleOnlineFailures, AServiceThatWantsANewerGameOffersTheUpdate)
{
    TempFolder folder("quintavale-online-update");
    ASSERT_FALSE(folder.Path().empty());
    const std::string updates = "https://updates.invalid/quintavale";
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.25", "sqlite:" + (folder / "service.sqlite"), folder.Path(),
                              {"--min-title-version", "2", "--update-url", updates}))
        << service.Log();
    AccountTool list(folder / "accounts.json");
    ASSERT_EQ(list.Create("Eve", service.Url()).size(), 64u) << service.Log();

    // Eve's sign-in is refused; the error screen's remedy taken.
    const std::string update = "box text A game update is required";
    tsPadScript script = ToTheLogonScreen();
    script.A().Pause(10).A().Pause(10).A();
    script.Wait(update, 30).A();
    GameConsole console(folder, "console");
    ASSERT_TRUE(StartConsole(console, script, "127.0.0.9", service, list));
    const auto dump = [&] { return console.Output() + "--- service\n" + service.Log(); };
    ASSERT_TRUE(console.WaitFor(kQuestion, 240)) << dump();
    EXPECT_TRUE(OutputHolds(console, "the update: " + updates + "\n", 60)) << dump();
    // The update is only told here: the player is back on the logon screen.
    EXPECT_TRUE(console.WaitFor(On(qcGUI::kScreenOnlineLogon), 60, 2)) << dump();
    const std::string trace = console.Trace();
    EXPECT_EQ(MissingInOrder(trace, {On(qcGUI::kScreenOnlineLogon), On(qcGUI::kScreenReboot), kQuestion, update,
                                     On(qcGUI::kScreenOnlineLogon)}),
              "")
        << trace;
    EXPECT_EQ(MissingInOrder(trace, {On(qcGUI::kScreenOnlineMenu)}), On(qcGUI::kScreenOnlineMenu)) << trace;
    const int status = console.Stop();
    const std::string output = console.Output();
    EXPECT_EQ(status, 0) << output.substr(output.size() > 9000 ? output.size() - 9000 : 0);
    EXPECT_EQ(service.Stop(), 0);
}

TEST(QuintavaleOnlineFailures, AFullServiceTellsTheThirdConsoleItIsBusyAndContinueSignsItInOnceThereIsRoom)
{
    TempFolder folder("quintavale-online-busy");
    ASSERT_FALSE(folder.Path().empty());
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.27", "sqlite:" + (folder / "service.sqlite"), folder.Path(),
                              {"--max-consoles", "2"}))
        << service.Log();
    // Two consoles hold the service's places, signed in as a console's
    // sign-in does: only the third needs to be a game.
    std::vector<TestAccount> accounts;
    std::vector<std::string> holders;
    for (const char* name : {"Gail", "Hugo"}) {
        accounts.push_back(CreateAccount(service.Url(), name));
        ASSERT_NE(accounts.back().userId, 0u) << service.Log();
        holders.push_back(SignIn(service.Url(), accounts.back(), "127.0.0.1" + std::to_string(holders.size() + 1)));
        ASSERT_FALSE(holders.back().empty()) << service.Log();
    }
    AccountTool list(folder / "accounts.json");
    ASSERT_EQ(list.Create("Finn", service.Url()).size(), 64u) << service.Log();

    // Finn signs in and hears that the service is busy. The player waits a
    // little before each "continue", which leads back to the logon screen
    // to sign in again; while the service is still full (the room freed
    // late on a loaded machine) the same question comes back, and the
    // player goes on the same way.
    const std::string busy = "box text The online service is too busy.";
    constexpr int kTries = 4;
    tsPadScript script = ToTheLogonScreen();
    script.A().Pause(10).A().Pause(10).A();
    for (int i = 0; i < kTries; ++i) {
        script.Wait(busy, 60).A();
        script.Wait("shown " + std::to_string(qcGUI::kScreenOnlineLogon), 10).A().Pause(10).A().Pause(10).A();
    }
    GameConsole console(folder, "console");
    ASSERT_TRUE(StartConsole(console, script, "127.0.0.10", service, list));
    const auto dump = [&] { return console.Output() + "--- service\n" + service.Log(); };
    const auto poll = [&](const std::string& token) {
        return Call("GET", service.Url() + "/v1/events?after=0", "", Bearer(token)).status;
    };
    // The holders keep being heard from while the game starts, as polling
    // consoles are: a console silent for long gives its place up.
    bool asked = false;
    for (int i = 0; i < 120 && !asked; ++i) {
        asked = OutputHolds(console, busy, 2);
        for (const std::string& token : holders) {
            ASSERT_EQ(poll(token), 200) << service.Log();
        }
    }
    ASSERT_TRUE(asked) << dump();

    // Gail signs out: a place is free.
    EXPECT_EQ(Call("POST", service.Url() + "/v1/signout", "", Bearer(holders[0])).status, 204) << service.Log();
    ASSERT_TRUE(console.WaitFor(On(qcGUI::kScreenOnlineMenu), 120)) << dump();
    const std::string trace = console.Trace();
    EXPECT_EQ(MissingInOrder(trace, {On(qcGUI::kScreenOnlineLogon), On(qcGUI::kScreenReboot), kQuestion, busy,
                                     On(qcGUI::kScreenOnlineLogon), On(qcGUI::kScreenOnlineMenu)}),
              "")
        << trace;
    // Finn took Gail's place beside Hugo, whose sign-in stands; Gail's token
    // ended with her sign-out.
    EXPECT_EQ(poll(holders[1]), 200);
    EXPECT_EQ(poll(holders[0]), 401);
    // Both places are taken again: Gail, coming back, finds it busy.
    const HttpAnswer again = Call("POST", service.Url() + "/v1/signin",
                                  SignInBody({PortEntry(0, accounts[0])}).dump(), "", "127.0.0.11");
    EXPECT_EQ(again.status, 503) << again.text;
    const std::string log = service.Log();
    EXPECT_NE(log.find("POST /v1/signin 503"), std::string::npos) << log;
    EXPECT_NE(log.find("POST /v1/signin 200", log.find("POST /v1/signin 503")), std::string::npos) << log;
    const int status = console.Stop();
    const std::string output = console.Output();
    EXPECT_EQ(status, 0) << output.substr(output.size() > 9000 ? output.size() - 9000 : 0);
    EXPECT_EQ(service.Stop(), 0);
}
