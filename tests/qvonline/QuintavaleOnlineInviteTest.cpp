// A friendship and a game invitation as two players make them: qvonline
// with an account each for two quintavale consoles, headless from power-on
// on scripted pads that wait for the GUI's trace before each press. A hosts
// a public game, B's quick match joins it. In the lobby B asks A as a friend
// from the players met; A sees the notice and accepts from its friends
// list. B leaves the session for the online menu; A invites B from its
// friends list; B sees the invitation's notice, accepts it from its friends
// list, and the session browser looks A's session up by its id.
#include "gui/qcGUI.h"
#include "platform/graphics/PngImage.h"
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/GameConsole.h"
#include "tests/qvonline/ServiceAccounts.h"
#include "tests/qvonline/ServiceHttp.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/GameRunSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

using namespace qvtest;

namespace {

// How many times the service's log holds the request's answer line.
size_t Answered(const std::string& log, const std::string& request)
{
    size_t count = 0;
    for (size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) {
        ++count;
    }
    return count;
}

// One step at a time, each on the overlay menu's answer: a second press in
// the frames the menu takes to move is not heard.
void Confirm(tsPadScript& script)
{
    script.Wait("race menu 6", 10).Down();
    script.Wait("menu item Confirm", 10).A();
}

// Alice's friend request to Bob, through the service before either game
// starts: her token (empty when it failed).
std::string AliceAsksBob(const std::string& url, const TestAccount& alice, const TestAccount& bob)
{
    const std::string token = SignIn(url, alice, "127.0.0.4");
    const nlohmann::json body = {{"port", 0}, {"user_id", bob.userId}};
    if (token.empty() || Call("POST", url + "/v1/friends/request", body.dump(), Bearer(token)).status != 204) {
        return std::string();
    }
    return token;
}

// Signed in, hosting a public game and in its lobby: Bob invited from the
// friends list (the lobby's fourth entry, whose first action for him is the
// invitation) once the list shows him as `bobLine` says, one step at a time.
tsPadScript HostAndInviteBob(const std::string& bobLine)
{
    tsPadScript a = ToTheLogonScreen();
    SignIn(a);
    a.Pause(30).Right().A();
    ReadyForTheLobby(a, 1);
    a.Pause(40).Right(3).A();
    a.Wait("menu item Friends", 10).A();
    a.Wait("race menu 3", 10).Wait(bobLine, 10).Down();
    a.Wait("menu item Invite to game", 10).A();
    Confirm(a);
    return a;
}

// The yellow text pixels of the picture's rows [top, bottom).
size_t YellowPixels(const platform::PngImage& picture, unsigned top, unsigned bottom)
{
    size_t count = 0;
    for (unsigned y = top; y < bottom && y < picture.height; ++y) {
        for (unsigned x = 0; x < picture.width; ++x) {
            const u32 pixel = picture.argb[static_cast<size_t>(y) * picture.width + x];
            const u32 red = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, blue = pixel & 0xFF;
            count += red > 180 && green > 180 && blue < 90 ? 1 : 0;
        }
    }
    return count;
}

// The picture the console kept at the first multiple of `every` after the
// frame.
std::string KeptAfter(const std::string& folder, u32 frame, u32 every)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06u.png", (frame / every + 1) * every);
    return folder + name;
}

} // namespace

TEST(QuintavaleOnlineInvite, AFriendRequestFromThePlayersMetAndAnInvitationBackIntoTheSession)
{
    TempFolder folder("quintavale-online-invite");
    ASSERT_FALSE(folder.Path().empty());
    const std::string database = "sqlite:" + (folder / "service.sqlite");
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.27", database, folder.Path())) << service.Log();
    AccountTool listA(folder / "a-accounts.json");
    AccountTool listB(folder / "b-accounts.json");
    ASSERT_EQ(listA.Create("Alice", service.Url()).size(), 64u) << service.Log();
    ASSERT_EQ(listB.Create("Bob", service.Url()).size(), 64u);
    const int port = FreeUdpPortPair();
    const int discovery = FreeUdpPortPairApartFrom(port);

    // A: signed in, hosts a public game and waits in the lobby, whose tape
    // opens on the track entry: the friends entry is the fourth (track,
    // start, AI, friends).
    tsPadScript a = ToTheLogonScreen();
    SignIn(a);
    a.Pause(30).Right().A();
    ReadyForTheLobby(a, 1);
    // Bob's request: the notice, then the friends list, whose actions for
    // a request begin with accepting it.
    a.Wait("race players 2 ready 2", 40).Wait("race notice 2", 10).Right(3).A();
    a.Wait("menu item Friends", 10).A();
    a.Wait("race menu 3", 10).Wait("friend 0 Bob request-received", 10).Down();
    a.Wait("menu item Accept friend request", 10).A();
    Confirm(a);
    a.Wait("friend 0 Bob friend", 10).B();
    a.Wait("race menu 1", 10).B();
    // Once Bob has left the session, and the service has told so: the
    // friends list again, whose first action for a friend outside the
    // session is the invitation (an open list does not add it when the
    // friend leaves meanwhile).
    a.Wait("race players 1 ready 1", 10).Pause(20).A();
    a.Wait("menu item Friends", 10).Wait("friend 0 Bob outside-this-session", 10).A();
    a.Wait("race menu 3", 10).Wait("friend 0 Bob friend", 10).Down();
    a.Wait("menu item Invite to game", 10).A();
    Confirm(a);
    a.Wait("friend 0 Bob invitation-sent", 10).B();
    a.Wait("race menu 1", 10).B();

    // B: a quick match, which joins the first session found.
    tsPadScript b = ToTheLogonScreen();
    SignIn(b);
    b.Pause(30).A();
    b.Wait(On(qcGUI::kScreenOnlineMatch), 30).A();
    ReadyForTheLobby(b, 2);
    // Its one lobby entry, friends and players: the players met open on
    // the newest, Bob himself, Alice next; a friend request asked for and
    // confirmed (the confirmation opens on cancel).
    b.Pause(20).A();
    b.Wait("menu item Friends", 10).Down();
    b.Wait("menu item Appear offline", 10).Down();
    b.Wait("menu item Players", 10).A();
    b.Wait("race menu 2", 10).Wait("menu item  Bob", 10).Right();
    b.Wait("menu item  Alice", 10).Down();
    b.Wait("menu item Send friend request", 10).A();
    Confirm(b);
    // Back to the lobby once Alice has answered, out of the session to the
    // online menu.
    b.Wait("friend 0 Alice friend", 10).B();
    b.Wait("race menu 1", 10).B();
    b.Wait("race menu 0", 10).Pause(20).B();
    b.Wait(On(qcGUI::kScreenMultiplayerSelect), 20).B();
    // Alice's invitation: the notice, then the friends entry (three to the
    // right of the join entry) and its list, where accepting the invitation
    // comes after the actions for a friend in a game (join her game, mute,
    // remove), one step at a time.
    b.Wait("shown " + std::to_string(qcGUI::kScreenOnlineMenu), 20);
    b.Wait("race notice 4", 10).Right(3).A();
    b.Wait("menu item Friends", 10).A();
    b.Wait("race menu 3", 10).Wait("friend 0 Alice invitation-received", 10).Down();
    for (const char* item : {"Join game", "Mute", "Remove friend"}) {
        b.Wait(std::string("menu item ") + item, 10).Down();
    }
    b.Wait("menu item Join", 10).A();
    Confirm(b);
    // The session browser looks the invitation's session up.
    b.Wait(On(qcGUI::kScreenSessionBrowser), 30).Wait("sessions found 1", 30);
    // Back in the session: its select screen, ready, the lobby.
    ReadyForTheLobby(b, 2);

    GameConsole consoleA(folder, "a");
    GameConsole consoleB(folder, "b");
    const auto dump = [&] {
        return "--- a\n" + consoleA.Output() + "--- b\n" + consoleB.Output() + "--- service\n" + service.Log();
    };
    ASSERT_TRUE(consoleA.Start(a, "127.0.0.2", port, discovery, service.Url(), listA.File()));
    ASSERT_TRUE(consoleA.WaitFor(On(qcGUI::kScreenLobby), 240)) << dump();
    std::string sessions;
    for (int i = 0; i < 100 && sessions.find("players 1 name \"Alice\"") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sessions = Admin(database, "admin sessions");
    }
    ASSERT_NE(sessions.find(" host 127.0.0.2:0 public 1/8"), std::string::npos) << sessions;
    ASSERT_TRUE(consoleB.Start(b, "127.0.0.3", port, discovery, service.Url(), listB.File()));

    // The friendship, in both lists and in the service's rows.
    ASSERT_TRUE(consoleA.WaitFor("friend 0 Bob friend", 600)) << dump();
    ASSERT_TRUE(consoleB.WaitFor("friend 0 Alice friend", 240)) << dump();
    EXPECT_EQ(MissingInOrder(consoleA.Trace(), {"race players 2 ready 2", "race notice 2", "race menu 3",
                                                "friend 0 Bob request-received", "menu item Accept friend request",
                                                "menu item Confirm", "friend 0 Bob friend"}),
              "")
        << consoleA.Trace();
    const std::string friendsOfAlice = Admin(database, "admin friends Alice");
    const std::string friendsOfBob = Admin(database, "admin friends Bob");
    EXPECT_EQ(friendsOfAlice.substr(0, 4), "Bob ") << friendsOfAlice;
    EXPECT_NE(friendsOfAlice.find(" friend\n"), std::string::npos) << friendsOfAlice;
    EXPECT_EQ(friendsOfBob.substr(0, 6), "Alice ") << friendsOfBob;
    EXPECT_NE(friendsOfBob.find(" friend\n"), std::string::npos) << friendsOfBob;

    // Alice's invitation reached Bob, who accepted it from his list: the
    // browser found her session by its id.
    ASSERT_TRUE(consoleB.WaitFor("sessions found 1", 600, 2)) << dump();
    // Bob is back in Alice's session: both ready in the lobby, 2 of 8.
    EXPECT_TRUE(consoleA.WaitFor("race players 2 ready 2", 240, 2)) << dump();
    EXPECT_TRUE(consoleB.WaitFor(On(qcGUI::kScreenLobby), 240, 2)) << dump();
    sessions.clear();
    for (int i = 0; i < 100 && sessions.find("public 2/8") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sessions = Admin(database, "admin sessions");
    }
    EXPECT_NE(sessions.find(" host 127.0.0.2:0 public 2/8"), std::string::npos) << sessions;
    EXPECT_EQ(MissingInOrder(consoleA.Trace(), {"friend 0 Bob friend", "race players 1 ready 1", "race menu 3",
                                                "menu item Invite to game", "menu item Confirm",
                                                "friend 0 Bob invitation-sent"}),
              "")
        << consoleA.Trace();
    EXPECT_EQ(MissingInOrder(consoleB.Trace(),
                             {On(qcGUI::kScreenLobby), "menu item Send friend request", "menu item Confirm",
                              On(qcGUI::kScreenOnlineMenu), "race notice 4", "friend 0 Alice invitation-received",
                              "menu item Join", "menu item Confirm", On(qcGUI::kScreenSessionBrowser),
                              "sessions found 1"}),
              "")
        << consoleB.Trace();
    const std::string log = service.Log();
    EXPECT_EQ(Answered(log, "POST /v1/invites 200"), 1u) << log;
    EXPECT_EQ(Answered(log, "POST /v1/invites/answer 204"), 1u) << log;
    // The quick match's search, then the invitation's look-up.
    EXPECT_EQ(Answered(log, "POST /v1/sessions/search 200"), 2u) << log;

    for (GameConsole* console : {&consoleB, &consoleA}) {
        const int status = console->Stop();
        const std::string output = console->Output();
        EXPECT_EQ(status, 0) << output.substr(output.size() > 9000 ? output.size() - 9000 : 0);
    }
    EXPECT_EQ(service.Stop(), 0);
}

// An invitation accepted outside the game, as from the dashboard: A hosts
// and invites B (friends already); B accepts it with qvaccount, then starts
// the game, which asks at its main menu. B accepts there, signs in, and the
// browser finds A's session by the invitation's session id (not A's user
// id): B ends in A's lobby.
TEST(QuintavaleOnlineInvite, AnInvitationAcceptedOutsideTheGameJoinsFromTheMainMenu)
{
    TempFolder folder("quintavale-online-invite-menu");
    ASSERT_FALSE(folder.Path().empty());
    const std::string database = "sqlite:" + (folder / "service.sqlite");
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.28", database, folder.Path())) << service.Log();
    AccountTool listA(folder / "a-accounts.json");
    AccountTool listB(folder / "b-accounts.json");
    ASSERT_EQ(listA.Create("Alice", service.Url()).size(), 64u) << service.Log();
    ASSERT_EQ(listB.Create("Bob", service.Url()).size(), 64u);
    const TestAccount alice = listA.Read("Alice");
    const TestAccount bob = listB.Read("Bob");
    // Friends before either game starts; Bob signed in (online, in no
    // game) until his console starts.
    ASSERT_FALSE(AliceAsksBob(service.Url(), alice, bob).empty()) << service.Log();
    const std::string bobToken = SignIn(service.Url(), bob, "127.0.0.5");
    ASSERT_FALSE(bobToken.empty()) << service.Log();
    const nlohmann::json answer = {{"port", 0}, {"user_id", alice.userId}, {"answer", 1}};
    ASSERT_EQ(Call("POST", service.Url() + "/v1/friends/answer", answer.dump(), Bearer(bobToken)).status, 204);
    const int port = FreeUdpPortPair();
    const int discovery = FreeUdpPortPairApartFrom(port);

    // A: hosts, and invites Bob from its lobby.
    tsPadScript a = HostAndInviteBob("friend 0 Bob");
    a.Wait("friend 0 Bob invitation-sent", 10).B();
    a.Wait("race menu 1", 10).B();
    GameConsole consoleA(folder, "a");
    GameConsole consoleB(folder, "b");
    const auto dump = [&] {
        return "--- a\n" + consoleA.Output() + "--- b\n" + consoleB.Output() + "--- service\n" + service.Log();
    };
    ASSERT_TRUE(consoleA.Start(a, "127.0.0.2", port, discovery, service.Url(), listA.File()));
    ASSERT_TRUE(consoleA.WaitFor(On(qcGUI::kScreenLobby), 240)) << dump();
    std::string sessions;
    for (int i = 0; i < 100 && sessions.find("players 1 name \"Alice\"") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sessions = Admin(database, "admin sessions");
    }
    ASSERT_EQ(sessions.rfind("session ", 0), 0u) << sessions;
    const std::string sessionId = sessions.substr(8, 16);
    ASSERT_NE(sessions.find(" host 127.0.0.2:0 public 1/8"), std::string::npos) << sessions;

    // Alice's invitation into that session; Bob accepts it outside the game.
    ASSERT_TRUE(consoleA.WaitFor("friend 0 Bob invitation-sent", 240)) << dump();
    int status = -1;
    const std::string accepted = listB.Run("accept-invite Bob", service.Url(), "", &status);
    ASSERT_EQ(status, 0) << accepted;

    // B: no room for a profile, on without one; the main menu asks about
    // the invitation (dialog 12), A accepts; the logon screen signs Bob in
    // and hands over to the browser, which joins.
    tsPadScript b = SkipFilmsAndStart(1);
    b.Wait("box 18 15", 20).A().Pause(30).Right().A();
    b.Wait(On(qcGUI::kScreenMainMenu), 30).Wait("box 1 12", 30).A();
    b.Wait(On(qcGUI::kScreenOnlineLogon), 30).A().Pause(10).A().Pause(10).A();
    b.Wait(On(qcGUI::kScreenSessionBrowser), 30).Wait("sessions found 1", 30);
    ReadyForTheLobby(b, 2);
    ASSERT_TRUE(consoleB.Start(b, "127.0.0.3", port, discovery, service.Url(), listB.File()));

    EXPECT_TRUE(consoleB.WaitFor(On(qcGUI::kScreenLobby), 400)) << dump();
    EXPECT_TRUE(consoleA.WaitFor("race players 2 ready 2", 240)) << dump();
    EXPECT_EQ(MissingInOrder(consoleB.Trace(), {On(qcGUI::kScreenMainMenu), "box 1 12", On(qcGUI::kScreenOnlineLogon),
                                                On(qcGUI::kScreenSessionBrowser), "sessions found 1",
                                                On(qcGUI::kScreenLobby)}),
              "")
        << consoleB.Trace();
    sessions.clear();
    for (int i = 0; i < 100 && sessions.find("public 2/8") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sessions = Admin(database, "admin sessions");
    }
    EXPECT_NE(sessions.find("session " + sessionId + " host 127.0.0.2:0 public 2/8"), std::string::npos) << sessions;

    for (GameConsole* console : {&consoleB, &consoleA}) {
        const int stopped = console->Stop();
        const std::string output = console->Output();
        EXPECT_EQ(stopped, 0) << output.substr(output.size() > 9000 ? output.size() - 9000 : 0);
    }
    EXPECT_EQ(service.Stop(), 0);
}

// An invitation that reaches nobody: Alice asked Bob as a friend before her
// game started, and he has not answered. She hosts a public game and, in its
// lobby, invites Bob from her friends list, which offers it. The service
// delivers it to nobody: a line over the lobby tells her so, and she stays
// in her lobby with her session advertised; the game never leaves for the
// online error's screen.
TEST(QuintavaleOnlineInvite, AnInvitationThatReachesNobodyIsANoticeAndTheLobbyStays)
{
    TempFolder folder("quintavale-online-invite-nobody");
    ASSERT_FALSE(folder.Path().empty());
    const std::string database = "sqlite:" + (folder / "service.sqlite");
    ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.29", database, folder.Path())) << service.Log();
    AccountTool listA(folder / "a-accounts.json");
    AccountTool listB(folder / "b-accounts.json");
    ASSERT_EQ(listA.Create("Alice", service.Url()).size(), 64u) << service.Log();
    ASSERT_EQ(listB.Create("Bob", service.Url()).size(), 64u);
    ASSERT_FALSE(AliceAsksBob(service.Url(), listA.Read("Alice"), listB.Read("Bob")).empty()) << service.Log();
    const int port = FreeUdpPortPair();
    const int discovery = FreeUdpPortPairApartFrom(port);

    // Hosting, in the lobby: the friends list shows Bob's request unanswered
    // and offers the invitation. Once the refusal shows, the lists close; a
    // while later (past the notice's five seconds) the options open once
    // more.
    tsPadScript a = HostAndInviteBob("friend 0 Bob request-sent");
    a.Wait("race refused 4", 10).B();
    a.Wait("race menu 1", 10).B();
    a.Wait("race menu 0", 150).A();
    GameConsole consoleA(folder, "a");
    const std::string pictures = folder / "pictures";
    constexpr u32 kEvery = 25;
    consoleA.KeepPictures(pictures, kEvery);
    const auto dump = [&] { return "--- a\n" + consoleA.Output() + "--- service\n" + service.Log(); };
    ASSERT_TRUE(consoleA.Start(a, "127.0.0.2", port, discovery, service.Url(), listA.File()));

    ASSERT_TRUE(consoleA.WaitFor("race refused 4", 300)) << dump();
    ASSERT_TRUE(consoleA.WaitFor("race menu 1", 60, 3)) << dump();
    EXPECT_EQ(MissingInOrder(consoleA.Trace(), {On(qcGUI::kScreenLobby), "friend 0 Bob request-sent",
                                                "menu item Invite to game", "menu item Confirm", "race refused 4",
                                                "race menu 0", "race menu 1"}),
              "")
        << consoleA.Trace();
    EXPECT_EQ(consoleA.Trace().find(On(qcGUI::kScreenReboot)), std::string::npos) << consoleA.Trace();
    // Still advertised, Alice alone in it.
    const std::string sessions = Admin(database, "admin sessions");
    EXPECT_NE(sessions.find(" host 127.0.0.2:0 public 1/8"), std::string::npos) << sessions;
    const std::string log = service.Log();
    EXPECT_EQ(Answered(log, "POST /v1/invites 200"), 1u) << log;

    // The line over the friends list as the refusal shows, and over the
    // lobby once the lists have closed: yellow text on a dark band across
    // the screen's upper part, nothing of it below.
    const sGameRun run = ReadGameRun(tCommandOutcome{consoleA.Output(), 0, true});
    const u32 refused = run.FrameOf("race refused 4");
    const u32 closed = run.FrameOf("race menu 0");
    ASSERT_GT(closed, refused);
    for (const std::string& path : {KeptAfter(pictures, refused, kEvery), KeptAfter(pictures, closed, kEvery)}) {
        platform::PngImage picture;
        std::string error;
        ASSERT_TRUE(picture.ReadFile(path, error)) << error;
        EXPECT_GT(YellowPixels(picture, 40, 80), 200u) << path;
        EXPECT_LT(YellowPixels(picture, 80, 120), 20u) << path;
    }
    const int status = consoleA.Stop();
    EXPECT_EQ(status, 0) << consoleA.Output();
    EXPECT_EQ(service.Stop(), 0);
}
