// Signing in to the online service in a real X window with the keyboard:
// qvonline runs with one account whose pass code is made of the keys a pad's
// player would not find on the arrows (the triggers, X and Y); the game,
// from power-on, goes to the multiplayer menu's online entry, chooses the
// account, enters a wrong code (the service's answer brings the notice) and
// then the right one, signs in and reaches the online menu; closing the
// window ends it cleanly.
#include "tests/qvonline/AccountTool.h"
#include "tests/qvonline/ServiceProcess.h"
#include "tests/support/XwdScreen.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"
#include "tests/tools/WindowRunSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The number of times the text occurs in the text searched.
std::size_t Occurrences(const std::string& text, const std::string& searched)
{
    std::size_t count = 0;
    for (std::size_t at = searched.find(text); at != std::string::npos; at = searched.find(text, at + 1)) {
        ++count;
    }
    return count;
}

// Each of the four keys of an entry, heard as the panel takes it.
std::string Entry(const char* const (&keys)[4])
{
    std::string text;
    for (const char* key : keys) {
        text += std::string("tap ") + key + "\nwait sound 0\n";
    }
    return text;
}

// From the main menu: the multiplayer menu (its fourth entry) and its online
// entry (the third); the first port chooses the one account and is asked its
// pass code; the four arrows, a wrong code, sent with Enter; the notice
// dismissed, the account chosen again and the right code entered: left
// shift and space are the triggers. Once the service has answered the second
// check, Enter signs in.
std::string SignInSteps()
{
    return StepsRight(3) + R"(
tap Return
wait shown 10
)" + StepsRight(2) + R"(
tap Return
wait shown 0
tap Return
wait sound 1
frames 3
shot accounts
tap Return
wait sound 1
)" + Entry({"Up", "Down", "Left", "Right"}) +
           R"(frames 3
shot passcode
tap Return
wait box 0 4 Wrong pass code within 60
frames 5
shot wrong
tap Return
wait sound 1
tap Return
wait sound 1
)" + Entry({"Shift_L", "x", "y", "space"}) +
           R"(tap Return
wait online: pass-code check within 60
frames 2
tap Return
wait shown 12 within 60
frames 3
shot online
close
)";
}

} // namespace

TEST(QuintavaleWindowSignIn, AWrongPassCodeThenTheRightOneTypedOnTheKeyboardReachTheOnlineMenu)
{
    namespace fs = std::filesystem;
    const std::string scratch = ScratchFolder("quintavale-window-signin");
    qvtest::ServiceProcess service;
    ASSERT_TRUE(service.Start("127.0.0.1", "sqlite:" + scratch + "/service.sqlite", scratch)) << service.Log();
    const qvtest::AccountTool list(scratch + "/accounts.json");
    ASSERT_EQ(list.Create("Wendy", service.Url()).size(), 64u) << service.Log();
    int status = -1;
    const std::string set = list.Run("set-pass-code Wendy", "", "left-trigger x y right-trigger", &status);
    ASSERT_EQ(status, 0) << set;

    std::string trace;
    if (!RunRoad(scratch, SignInSteps(), trace,
                 " --trace-online --online-service " + service.Url() + " --online-accounts " + list.File())) {
        GTEST_SKIP() << "the virtual X server (xvfb) or xdotool is not installed";
    }
    EXPECT_EQ(MissingInOrder(trace, {"screen 1", "screen 10", "screen 0", "box 0 4 Wrong pass code", "screen 12"}),
              "")
        << trace;
    EXPECT_EQ(trace.find("screen 14"), std::string::npos) << trace;
    // The game sent both entries to the service and signed the one player in.
    const std::string output = ReadText(scratch + "/program.log");
    EXPECT_EQ(Occurrences("online: pass-code check ", output), 2u) << output;
    EXPECT_EQ(Occurrences("online: signed in, 1 player(s)\n", output), 1u) << output;
    // The service checked the code twice: wrong, then right.
    EXPECT_EQ(service.Stop(), 0);
    const std::string log = service.Log();
    EXPECT_EQ(Occurrences("POST /v1/passcode/check 200", log), 2u) << log;

    // The screens as drawn in the window. The first port's panel: the
    // account's name (between its list's arrows, which pulse from nothing),
    // no tiles below; then its four entries, each a white disc in an amber
    // slot (the keys pressed never shown). The notice's line over the
    // screen, which dims behind it (the next panel's "No controller" fades).
    // The online menu's tiles along the tape.
    const platform::PngImage accounts =
        CheckShot(scratch, "accounts", {{"the account's name", 120, 105, 100, 30, &CountWhiteTextPixels, 40}});
    EXPECT_LT(CountTileOutlinePixels(CropImage(accounts, 40, 370, 340, 50)), 50u) << scratch << "/accounts.png";
    std::vector<tPictureCheck> slots;
    for (std::uint32_t slot = 0; slot < 4; ++slot) {
        slots.push_back({"an entry's disc", 60 + 56 * slot, 98, 54, 54, &CountWhiteTextPixels, 400});
        slots.push_back({"an entry's slot", 60 + 56 * slot, 98, 54, 54, &CountTileOutlinePixels, 800});
    }
    CheckShot(scratch, "passcode", slots);
    const platform::PngImage wrong =
        CheckShot(scratch, "wrong", {{"the notice's line", 200, 208, 240, 24, &CountWhiteTextPixels, 300}});
    EXPECT_LT(CountWhiteTextPixels(CropImage(wrong, 336, 80, 260, 90)), 20u) << scratch << "/wrong.png";
    CheckShot(scratch, "online", {{"the menu's title", 60, 20, 200, 30, &CountWhiteTextPixels, 60},
                                  {"the tape's tiles", 40, 370, 340, 50, &CountTileOutlinePixels, 2000}});
    if (!HasFailure()) {
        fs::remove_all(scratch);
    }
}
