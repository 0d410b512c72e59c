// quintavale: the game. Brings the services up through the client
// application's start-up stages and runs its frame loop in a window when a
// display is there, else headless; closing the window ends it.
#include "client/app/qcClientApp.h"
#include "core/app/AppRunner.h"
#include "gui/GameRegion.h"
#include "platform/files/HostPaths.h"
#include "platform/kernel/TerminationSignal.h"
#include "platform/net/NetEndpoint.h"
#include "platform/online/ServiceUrl.h"
#include "platform/voice/VoiceEngine.h"
#include "platform/settings/PlatformSettings.h"
#include "platform/settings/ProgramOptions.h"
#include "platform/window/WindowEvents.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

namespace {

// Turns the command line into launch options and platform settings, checks them, and then hands
// control to the application runner until the game ends. Option handlers write straight into the
// shared launch options, into the settings, or into local flags that are applied once parsing is
// done. Checks that involve two options wait until after parsing, because options may come in any
// order. Defaults are filled in after that, so that an explicit choice wins. What remains of the
// command line is passed on as launch arguments, and the run's result becomes the exit status.
constexpr const char* kProgram = "quintavale";

const char* const kUsage = "usage: quintavale [option...] [--] [connect | demo | server [NAME] | fullscreen]...";

// The default track \"oval\" named in this text is set in main at two places, for a bare --race
// and for --join. The three have to change together.
const char* const kAbout =
    "Runs the game: the thirteen start-up stages (file system, storage, window,\n"
    "graphics, input, sound, client, fonts, text, hard-disk cache, resources,\n"
    "network mode, online manager), then the frame loop until the window is\n"
    "closed (or --frames have been drawn). The drives are host folders:\n"
    "\"d:\" the content tree (content-dir, by default \"content\" beside the program's\n"
    "folder), \"u:\" the saves (save-dir), \"z:\" the\n"
    "hard-disk cache (cache-dir), \"t:\" scratch (temp-dir).\n"
    "\n"
    "The launch arguments reach the game as a console's would: \"connect\",\n"
    "\"demo\" and \"server\" [NAME] mark the network mode, \"fullscreen\" (exactly)\n"
    "opens the window full screen.\n"
    "\n"
    "The game boots into its front end: the region's films (A or Enter skips\n"
    "one), the title screen, the profiles, the main menu. --race [TRACK] asks\n"
    "the race server for an event at start instead (TRACK by default the first\n"
    "generated track, \"oval\") with the field filled by AI players.\n"
    "\n"
    "Recordings: --save-replay NAME keeps each race in the save storage,\n"
    "--save-attract as the track's attract recording; --replay NAME,\n"
    "--replay-file FILE and --attract play recordings instead of a race. A\n"
    "damaged recording is refused with the reason (exit status 1).\n";

// Help text only, attached to the options as their epilogue. Editing a key here changes no
// binding.
const char* const kControls =
    "controls (the keyboard is the pad while the window has the focus; pads plug in beside it):\n"
    "  one player             the whole keyboard\n"
    "    Space                throttle (the pad's right trigger)\n"
    "    Left Shift           brake (left trigger)\n"
    "    arrows               steer (left stick)\n"
    "    Enter                A: choose, skip the intro; gear down in the race\n"
    "    Backspace            B: back; gear up in the race\n"
    "    Escape               START: pause\n"
    "    Tab                  BACK\n"
    "    X, Y                 X: power, Y: repair\n"
    "    C, V                 black (changes the camera), white\n"
    "    W A S D              d-pad;  I J K L  right stick;  Q, E  stick clicks\n"
    "  two players or more    the keyboard's right and left halves, from the split-screen players' choice\n"
    "                         to the main menu (--keyboard-pads 1: always the whole keyboard)\n"
    "                         right half      left half\n"
    "    throttle             Right Ctrl      Left Shift\n"
    "    brake                Right Shift     Left Ctrl\n"
    "    steer                arrows          W A S D\n"
    "    A (choose)           Enter           Space\n"
    "    B (back)             Backspace       Z\n"
    "    X, Y                 P, O            Q, E\n"
    "    black, white         L, K            R, F\n"
    "    START (pause)        Escape          Tab\n"
    "    BACK                 Delete          ` (grave)\n";

// Reads a number into out, or puts the allowed range into why: limits of 1 and 8 give \"a whole
// number from 1 to 8 is wanted\". Several callers narrow the result to 32 bits, which loses
// nothing because their upper limits are 1000000 or less.
bool TakeWhole(const std::string& value, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out, std::string& why)
{
    if (!platform::ProgramOptions::ParseWholeNumber(value, lo, hi, out)) {
        why = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) + " is wanted";
        return false;
    }
    return true;
}

}  // namespace

// Returns 2 for arguments that are malformed or contradict each other, and 1 when the machine is
// the obstacle, such as a missing content folder or one that cannot be written. Refusals made by
// the options object use its own status.
int main(int argc, char** argv)
{
    // Runs before the options are declared and parsed, so the region setting is registered by the
    // time they are read.
    RegisterGameRegionSetting();
    if (!platform::InstallTerminationHandlers()) {
        std::fprintf(stderr, "%s: the termination signals could not be taken\n", kProgram);
        return 1;
    }
    // A reference to the shared instance, not a copy. The handlers below fill it in directly, and
    // nothing of it is passed to the application runner at the end.
    qsClientLaunchOptions& launch = qsClientLaunchOptions::Get();
    // Set before parsing, so that --laps can replace it.
    launch.race_laps = 3;

    // "--png-every K DIR" takes two values, which the option grammar does
    // not: it is taken out before the rest is read.
    std::vector<std::string> args;
    // Set only by the loop below. Later it switches on the folder checks and the conflict with
    // --no-raster.
    bool pngAsked = false;
    std::uint64_t pngEvery = 0;
    // Starts at 0 so that the program's own name stays first in args, where the launch argument
    // check later expects to skip it.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        // Copies the marker itself and everything after it unchanged, so a word such as --race
        // behind \"--\" is not taken as an option here.
        if (arg == "--") {
            for (; i < argc; ++i) {
                args.push_back(argv[i]);
            }
            break;
        }
        // "--race" alone is the direct race on the first generated track.
        if (arg == "--race" && (i + 1 >= argc || argv[i + 1][0] == '-')) {
            // Reached when --race is the last word or the next one starts with a dash: \"--race
            // --laps 5\" means oval. With \"--race NAME\" the word is left for the parser, which
            // takes the name as its value.
            launch.race_track = "oval";
            continue;
        }
        if (arg == "--png-every") {
            std::string why;
            // Both values must exist before they are read. For \"quintavale --png-every 10 shots\"
            // argc is 4 and i is 1, so i + 2 is 3 and passes; without the folder argc is 3 and the
            // option is refused.
            if (i + 2 >= argc) {
                std::fprintf(stderr, "%s: --png-every wants K and DIR\n", kProgram);
                return 2;
            }
            // An option where the folder belongs is a value left out, not a
            // folder named like an option.
            if (argv[i + 2][0] == '-' || argv[i + 2][0] == '\0') {
                std::fprintf(stderr, "%s: --png-every %s '%s': a folder DIR is wanted after K\n", kProgram, argv[i + 1],
                             argv[i + 2]);
                return 2;
            }
            // The count is checked before anything is stored, so a refused value leaves the launch
            // options as they were.
            if (!TakeWhole(argv[i + 1], 1, 1000000, pngEvery, why)) {
                std::fprintf(stderr, "%s: --png-every %s: %s\n", kProgram, argv[i + 1], why.c_str());
                return 2;
            }
            launch.png_every = static_cast<u32>(pngEvery);
            launch.png_folder = argv[i + 2];
            pngAsked = true;
            // Together with the loop's own step this moves past three words: from i = 1 to 3 here,
            // then to 4.
            i += 2;
            continue;
        }
        args.push_back(arg);
    }

    platform::ProgramOptions options(kProgram, kUsage, kAbout);
    // Kept apart from the race track and applied only after parsing, so --no-race wins whether it
    // comes before or after --race.
    bool noRace = false;
    options.AddValue("frames", "N", "stop after N frames, 1 to 100000000 (default: until the window closes)",
                     [&](const std::string& value, std::string& why) {
                         return TakeWhole(value, 1, 100000000, launch.frames, why);
                     });
    options.AddValue("window", "WxH",
                     "the size of the picture, 160x120 to 7680x4320 (default: 640x480); the window can be "
                     "resized after, the picture keeps its shape",
                     [&](const std::string& value, std::string& why) {
                         // The test for a missing 'x' has to come first. Without it \"640\" would
                         // pass as 640x640, because npos + 1 wraps to 0 and both halves would then
                         // be the whole text.
                         const size_t x = value.find('x');
                         std::uint64_t w = 0;
                         std::uint64_t h = 0;
                         if (x == std::string::npos ||
                             !platform::ProgramOptions::ParseWholeNumber(value.substr(0, x), 160, 7680, w) ||
                             !platform::ProgramOptions::ParseWholeNumber(value.substr(x + 1), 120, 4320, h)) {
                             why = "a size WxH from 160x120 to 7680x4320 is wanted, such as 1024x768";
                             return false;
                         }
                         // Asked for only once both numbers hold, so a bad height does not leave
                         // half a size behind. Each side has its own limits, and the shape is not
                         // checked.
                         platform::RequestWindowSize(static_cast<unsigned>(w), static_cast<unsigned>(h));
                         return true;
                     });
    // A local flag, because the game learns of it as a launch argument. It is appended to those
    // after they have been checked.
    bool fullScreen = false;
    options.AddFlag("fullscreen", "the window covers the whole screen (as the launch argument \"fullscreen\"); "
                    "the picture is the screen's size unless --window gives one", fullScreen);
    options.AddFlag("fixed-step", "every frame counts 40 ms (video capture)", launch.fixed_step);
    options.AddValue("draw-before-kept", "N",
                     "with --png-every, draw only the N frames up to each kept one, 1 to 100000 (the others run "
                     "without their pixels: a quicker run that keeps the same pictures)",
                     [&](const std::string& value, std::string& why) {
                         std::uint64_t n = 0;
                         if (!TakeWhole(value, 1, 100000, n, why)) {
                             return false;
                         }
                         launch.draw_before_kept = static_cast<u32>(n);
                         return true;
                     });
    // The clash with --png-every is tested after parsing, since either option may come first.
    options.AddFlag("no-raster", "take and set up every draw but write no pixels: a quicker run that keeps no "
                    "picture (not with --png-every)",
                    launch.no_raster);
    options.AddValue("frame-sleep-ms", "N", "sleep N ms after each frame, 0 to 1000 (paces --fixed-step against a host)",
                     [&](const std::string& value, std::string& why) {
                         std::uint64_t n = 0;
                         if (!TakeWhole(value, 0, 1000, n, why)) {
                             return false;
                         }
                         launch.frame_sleep_ms = static_cast<u32>(n);
                         return true;
                     });
        options.AddFlag("trace-stages", "print each start-up stage's start and stop", launch.trace_stages);
    options.AddFlag("stats", "print the start-up, race load and racing frame rate figures at exit", launch.stats);
    options.AddFlag("autopilot", "the AI drives the local players' blades in the races the menus start",
                    launch.autopilot);
    options.AddFlag("trace-states", "print each change of the client session's state", launch.trace_states);
    options.AddFlag("trace-director", "print the replay cameras' event cuts, random shots and followed blade",
                    launch.trace_director);
    // Sees only a --race that has a value, as the bare form was taken out above. That loop ran
    // first, so a named track wins over a bare --race wherever the two stand. The name is not
    // looked up here.
    options.AddValue("race", "[TRACK]", "instead of the front end, an event at start on TRACK (alone: oval)",
                     [&](const std::string& value, std::string& why) {
                         if (value.empty()) {
                             why = "a track name is wanted";
                             return false;
                         }
                         launch.race_track = value;
                         return true;
                     });
    options.AddFlag("no-race", "ask for no event at start (the front end; the default)", noRace);
    options.AddFlag("trace-gui", "print each screen entered, film, message box and GUI sound with its frame",
                    launch.trace_gui);
    options.AddFlag("trace-frames",
                    "print \"frame N drawn SECONDS\" once each frame is shown (N as --trace-gui numbers it, the "
                    "seconds the frames have counted so far)",
                    launch.trace_frames);
    options.AddValue("join", "ADDRESS", "join the session hosted at this IPv4 address A.B.C.D (a joining console)",
                     [&](const std::string& value, std::string& why) {
                         // Digits and dots only: no blanks, no signs.
                         std::uint32_t address = 0;
                         // The parsed number serves only as a check and is dropped; the launch
                         // options keep the address as text.
                         if (!platform::ParseIpv4(value, address)) {
                             why = "an IPv4 address A.B.C.D is wanted";
                             return false;
                         }
                         launch.join_address = value;
                         return true;
                     });
    options.AddValue("join-wait", "SECONDS",
                     "with --join: seconds to find and join the session before giving up, above 0 and at most 3600 "
                     "(default: 10)", platform::ProgramOptions::PositiveSeconds(3600.0, launch.join_wait));
    options.AddValue("laps", "N", "laps of the event, 1 to 255 (default: 3)",
                     [&](const std::string& value, std::string& why) {
                         std::uint64_t n = 0;
                         if (!TakeWhole(value, 1, 255, n, why)) {
                             return false;
                         }
                         // Replaces the default of 3 that was set before parsing.
                         launch.race_laps = static_cast<u32>(n);
                         return true;
                     });
    options.AddValue("blades", "N", "blades of the event, 1 to 8, AI players filling the field (default: 8)",
                     [&](const std::string& value, std::string& why) {
                         std::uint64_t n = 0;
                         if (!TakeWhole(value, 1, 8, n, why)) {
                             return false;
                         }
                         launch.race_blades = static_cast<u32>(n);
                         return true;
                     });
    options.AddValue("players", "N", "local players racing in split-screen views, 1 to 4 (default: 1); players 1 "
                     "and 2 on the keyboard's right and left halves (unless --keyboard-pads 1), the others on pads, "
                     "the AI for a player without one",
                     [&](const std::string& value, std::string& why) {
                         std::uint64_t n = 0;
                         if (!TakeWhole(value, 1, 4, n, why)) {
                             return false;
                         }
                         // A value of 2 or more also changes the keyboard default further down,
                         // unless that setting was given.
                         launch.race_players = static_cast<u32>(n);
                         return true;
                     });
    options.AddValue("split-screen-select", "ROAD", "what the main menu's Multiplayer leads to: menu (the "
                     "multiplayer menu: split screen, system link, online; the default) or two-player (the "
                     "two-player split-screen select, top and bottom halves; system link and online are then not "
                     "reached from the main menu)",
                     [&](const std::string& value, std::string& why) {
                         if (value != "menu" && value != "two-player") {
                             why = "menu or two-player is wanted";
                             return false;
                         }
                         // Assigns the result of the comparison: \"two-player\" stores true and
                         // \"menu\" stores false.
                         launch.two_player_select = value == "two-player";
                         return true;
                     });
    options.AddValue("mode", "MODE", "race, timetrial, hotlap or elimination (default: race)",
                     [&](const std::string& value, std::string& why) {
                         // The accepted words are stored as they are, so a new mode has to be
                         // added to this test, to the message and to the option's description.
                         if (value != "race" && value != "timetrial" && value != "hotlap" && value != "elimination") {
                             why = "race, timetrial, hotlap or elimination is wanted";
                             return false;
                         }
                         launch.race_mode = value;
                         return true;
                     });
    // Shared by --save-replay and --replay, so any name that can be saved under can also be asked
    // for again. The name is stored only after every character has passed.
    auto saveName = [](const std::string& value, std::string& out, std::string& why) {
        // A save's display name: printable, short, no path.
        if (value.empty() || value.size() > 32) {
            why = "a save name of 1 to 32 characters is wanted";
            return false;
        }
        for (const char c : value) {
            // Accepts the bytes 0x20 to 0x7E. The cast keeps the comparison independent of whether
            // char is signed. Accented letters are refused, since their UTF-8 bytes are 0x80 or
            // above, so the limit of 32 counts characters and bytes alike.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '/' ||
                c == '\\' || c == ':') {
                why = "a save name of printable characters without '/', '\\' or ':' is wanted";
                return false;
            }
        }
        out = value;
        return true;
    };
    options.AddValue("save-replay", "NAME",
                     "save each race's recording when its replay starts, as the save NAME (\"replay.dat\" in the "
                     "save folder)",
                     [&](const std::string& value, std::string& why) { return saveName(value, launch.save_replay, why); });
    options.AddFlag("save-attract", "also write each race's recording as \"attract/<track>.fab\" into the content "
                    "overlay (\"content/\" in the save folder; the content folder is never written)",
                    launch.save_attract);
    options.AddValue("replay", "NAME", "instead of a race, play the saved replay NAME once, then end",
                     [&](const std::string& value, std::string& why) { return saveName(value, launch.replay_name, why); });
    options.AddValue("replay-file", "FILE",
                     "instead of a race, play the recording FILE once, then end; FILE is a content name such as "
                     "\"attract/oval.fab\", found in the content overlay first",
                     [&](const std::string& value, std::string& why) {
                         // Only the length is checked at this point; whether the recording exists
                         // is not.
                         if (value.empty() || value.size() > 1024) {
                             why = "a content name of 1 to 1024 characters is wanted";
                             return false;
                         }
                         launch.replay_file = value;
                         return true;
                     });
    options.AddFlag("attract", "instead of a race, cycle the tracks' attract recordings \"attract/<track>.fab\" "
                    "(each at most 80 s; A or START ends one)", launch.attract);
    // The online service (none: the game plays offline).
    std::string onlineService;
    // Read only after parsing, when the service address gets its second and deciding check.
    bool onlinePlaintext = false;
    options.AddValue("online-service", "URL", "the online service qvonline, http(s)://HOST:PORT (default: none, "
                     "the game plays offline)",
                     [&](const std::string& value, std::string& why) {
                         // Parsed here with plain HTTP allowed, because --online-allow-plaintext
                         // may still follow on the command line. This pass catches malformed
                         // addresses; the one after parsing applies the real permission.
                         platform::online::ServiceUrl url;
                         onlineService = value;
                         return platform::online::ServiceUrl::Parse(value, true, url, why);
                     });
    options.AddValue("online-accounts", "FILE", "the console's online account list (made by qvaccount)",
                     [&](const std::string& value, std::string& why) {
                         if (value.empty()) {
                             why = "a file name is wanted";
                             return false;
                         }
                         // Stores the file name only; the list is not opened here.
                         platform::PlatformSettings::Instance().Set("online-accounts", value);
                         return true;
                     });
    options.AddValue("online-sign-in", "NAME,...", "sign these accounts in at start, one a controller port "
                     "(at most 4)",
                     [&](const std::string& value, std::string& why) {
                         // Repeating the option replaces the earlier list instead of adding to it.
                         launch.online_sign_in.clear();
                         std::size_t at = 0;
                         // The test is <= so that an empty last name is seen. For \"ann,bob\" at
                         // goes 0, 4, 8 and the loop ends, as 8 is past the size of 7. For
                         // \"ann,\" at reaches 4, which equals the size, and the empty name found
                         // there is refused.
                         while (at <= value.size()) {
                             const std::size_t comma = std::min(value.find(',', at), value.size());
                             const std::string name = value.substr(at, comma - at);
                             if (name.empty() || name.size() > 15) {
                                 why = "account names of 1 to 15 characters, separated by commas, are wanted";
                                 return false;
                             }
                             launch.online_sign_in.push_back(name);
                             at = comma + 1;
                         }
                         // Counted after the loop, so a faulty name is reported ahead of a list
                         // that is too long.
                         if (launch.online_sign_in.size() > 4) {
                             why = "at most 4 accounts, one a controller port, are wanted";
                             return false;
                         }
                         return true;
                     });
    options.AddValue("online-host", "NAME", "host an online session of this name once signed in",
                     [&](const std::string& value, std::string& why) {
                         if (value.empty() || value.size() > 15) {
                             why = "a session name of 1 to 15 characters is wanted";
                             return false;
                         }
                         launch.online_host = value;
                         return true;
                     });
    options.AddFlag("online-search", "search the online service for sessions (no criteria) once signed in",
                    launch.online_search);
    options.AddFlag("trace-online", "print each online task's final code, the stored error's key and remedy, and "
                    "the hosted session's states, and each session a search found with its attributes", launch.trace_online);
    // Voice chat (the voice library's backend and its devices or files).
    const auto perPort = [](const char* setting) {
        // Builds the handler for one setting. Only the pointer is captured, so the name passed in
        // has to outlive the parsing, as the string literals used below do.
        return [setting](const std::string& value, std::string& why) {
            // The shortest value accepted is three characters, such as \"0=a\". The size is tested
            // first so that the two index reads stay inside the text. Commas are refused because
            // they separate the entries in the stored setting.
            if (value.size() < 3 || value[0] < '0' || value[0] > '3' || value[1] != '=' ||
                value.find(',') != std::string::npos) {
                why = "N=VALUE with a port N from 0 to 3 (no commas) is wanted";
                return false;
            }
            platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
            const std::string before = settings.Get(setting, "");
            // Each use adds to the setting: \"0=mic\" followed by \"1=default\" is stored as
            // \"0=mic,1=default\". A value the setting already held is kept in front, and a port
            // given twice is stored twice.
            settings.Set(setting, before.empty() ? value : before + "," + value);
            return true;
        };
    };
    options.AddValue("voice", "BACKEND", "voice chat: openal (capture devices, the sound output), scripted "
                     "(capture from WAV files, talkers written to WAV files) or none (no voice); openal by default: without "
                     "a capture device or a sound output it runs all the same, and says which is missing",
                     [](const std::string& value, std::string& why) {
                         // The voice library decides which names are valid, so a new backend needs
                         // changes here only in the texts.
                         if (!platform::voice::IsVoiceBackendName(value)) {
                             why = "openal, scripted or none is wanted";
                             return false;
                         }
                         platform::PlatformSettings::Instance().Set("voice", value);
                         return true;
                     });
    options.AddValue("voice-port", "N=DEVICE", "the OpenAL capture device of controller port N (a communicator "
                     "there; \"default\" for the default device); repeatable", perPort("voice-port"));
    options.AddValue("voice-capture-file", "N=FILE.wav", "what port N's communicator hears (scripted voice: "
                     "8 kHz 16-bit mono); repeatable", perPort("voice-capture-file"));
    options.AddValue("voice-record-dir", "DIR", "scripted voice writes each remote talker to "
                     "talker-<console>-<port>.wav in DIR", [](const std::string& value, std::string&) {
                         // Taken as it comes: the folder is neither checked nor made at this
                         // point.
                         platform::PlatformSettings::Instance().Set("voice-record-dir", value);
                         return true;
                     });
    // A local flag like the plain HTTP one. Both reach the platform settings after parsing, as the
    // text \"1\".
    bool voiceSystemLink = false;
    options.AddFlag("voice-system-link", "voice chat in system-link races: the offline players talk, without "
                    "the online service", voiceSystemLink);
    options.AddFlag("online-allow-plaintext", "allow plain HTTP to an online service that is not on this machine "
                    "(a trusted network only: the sign-in sends credentials)", onlinePlaintext);
    options.AcceptPlatformSettings();
    // Taken out before the rest is read (above); listed with the others.
    options.AddValue("png-every", "K DIR", "write every K-th frame into the folder DIR (made when missing) as a "
                     "PNG image",
                     [](const std::string&, std::string& why) {
                         // The loop at the top has already taken the option together with its two
                         // values. One that still reaches the parser is therefore refused.
                         why = "K and DIR are wanted";
                         return false;
                     });
    options.SetEpilogue(kControls);
    // Parses the filtered list and not argv, so the words taken out above are not seen again.
    if (!options.Parse(args)) {
        return options.ExitStatus();
    }
    if (!onlineService.empty()) {
        platform::online::ServiceUrl url;
        std::string why;
        // The deciding check, made now that the plain HTTP permission is known. Only an address
        // that passes is stored, and it is stored as the text that was typed.
        if (!platform::online::ServiceUrl::Parse(onlineService, onlinePlaintext, url, why)) {
            std::fprintf(stderr, "%s: --online-service %s: %s\n", kProgram, onlineService.c_str(), why.c_str());
            return 2;
        }
        platform::PlatformSettings::Instance().Set("online-service", onlineService);
    }
    // The setting is only ever switched on here. Without the flag, a value it already had stays in
    // force.
    if (onlinePlaintext) {
        platform::PlatformSettings::Instance().Set("online-allow-plaintext", "1");
    }
    if (voiceSystemLink) {
        platform::PlatformSettings::Instance().Set("voice-system-link", "1");
    }
    // Voice starts with every sign-in, through the devices unless told
    // otherwise (the environment's QV_VOICE counts as telling).
    if (platform::PlatformSettings::Instance().Get("voice", "").empty()) {
        platform::PlatformSettings::Instance().Set("voice", "openal");
    }
    // The flag is also copied into the platform settings, in addition to staying in the launch
    // options.
    if (launch.trace_online) {
        platform::PlatformSettings::Instance().Set("trace-online", "1");
    }
    // Can only be judged here: --png-every was read before parsing and --no-raster during it.
    if (launch.no_raster && pngAsked) {
        std::fprintf(stderr, "%s: --no-raster and --png-every exclude each other: the pictures would be blank\n",
                     kProgram);
        return 2;
    }
    // Frames asked for a folder that cannot take them would be lost in
    // silence: refused before anything starts.
    if (pngAsked) {
        // A missing folder is made, as the tools make theirs; a file in its
        // place is a bad argument.
        std::error_code error;
        // These overloads report through the error code instead of throwing. A path that does not
        // exist passes this test and is made by the next step.
        if (std::filesystem::exists(launch.png_folder, error) &&
            !std::filesystem::is_directory(launch.png_folder, error)) {
            std::fprintf(stderr, "%s: --png-every %s '%s': not a folder\n", kProgram, std::to_string(pngEvery).c_str(),
                         launch.png_folder.c_str());
            return 2;
        }
        if (!options.MakeOutputFolder(launch.png_folder)) {
            return options.ExitStatus();
        }
        // Creating files in a folder takes both write and search permission, hence the two flags.
        // It is tested after the folder was made, so new and existing folders go through the same
        // check.
        if (access(launch.png_folder.c_str(), W_OK | X_OK) != 0) {
            std::fprintf(stderr, "%s: --png-every %s: the folder \"%s\" cannot be written\n", kProgram,
                         std::to_string(pngEvery).c_str(), launch.png_folder.c_str());
            return 1;
        }
    }
    // Like the tools, the game finds the content tree beside its program
    // unless told otherwise.
    platform::PlatformSettings& settings = platform::PlatformSettings::Instance();
    // Filled in only when the setting is absent, so a folder the user chose is kept.
    if (!settings.Has("content-dir")) {
        settings.Set("content-dir", platform::HostPaths::ProgramContentFolder());
    }
    // Without its content nothing starts: said first, before any start-up
    // stage warns about the files it would have read there.
    {
        const std::string content = settings.Get("content-dir", "");
        std::error_code error;
        // False both for a missing path and for one that is a plain file. The exists call in the
        // message only picks the wording between the two.
        if (!std::filesystem::is_directory(content, error)) {
            std::fprintf(stderr, "%s: the content folder \"%s\" %s (--content-dir)\n", kProgram, content.c_str(),
                         std::filesystem::exists(content, error) ? "is not a folder" : "does not exist");
            return 1;
        }
    }
    // Two players or more share the keyboard, a half each.
    if (launch.race_players >= 2 && !settings.Has("keyboard-pads")) {
        // Applies only when the user left the setting alone, so an explicit --keyboard-pads 1
        // keeps the whole keyboard for one player.
        settings.Set("keyboard-pads", "2");
    }
    // Counts how many of the three playback options were given. --replay with --attract makes 2
    // and is refused; a single one makes 1 and later clears the race track.
    const int replays = (launch.replay_name.empty() ? 0 : 1) + (launch.replay_file.empty() ? 0 : 1) + (launch.attract ? 1 : 0);
    if (replays > 1) {
        std::fprintf(stderr, "%s: --replay, --replay-file and --attract exclude each other\n", kProgram);
        return 2;
    }
    // A joining console races the host's event: it takes the direct road.
    if (!launch.join_address.empty() && launch.race_track.empty()) {
        // Only fills a gap: a track named with --race together with --join is kept.
        launch.race_track = "oval";
    }
    // A replay is played instead of a race.
    if (noRace || replays != 0) {
        // Comes after the track given by --join, so --no-race or a playback option clears that one
        // too.
        launch.race_track.clear();
    }
    FcArray<FcString> operands;
    // A copy, because \"fullscreen\" may be appended below. The check that follows runs before
    // that and so sees only the user's own words. It skips the first entry, and adds 0 for an
    // empty list so as not to step past its end.
    std::vector<std::string> launchArguments = options.Operands();
    // The program's own name comes first; the launch arguments follow it.
    if (std::string why; !qcClientApp::CheckLaunchArguments(
            std::vector<std::string>(launchArguments.begin() + (launchArguments.empty() ? 0 : 1), launchArguments.end()),
            why)) {
        // The reason comes from the application's own check, which keeps the rules for launch
        // arguments in the client and not here.
        return options.Refuse(why);
    }
    if (fullScreen) {
        // From here on the option and the launch argument of the same name take the same path.
        launchArguments.push_back("fullscreen");
    }
    for (const std::string& text : launchArguments) {
        // Add reports failure by returning null. The run stops then, because the game would
        // otherwise start with some of its arguments missing.
        if (operands.Add(FcString(text.c_str())) == nullptr) {
            std::fprintf(stderr, "%s: out of memory for the launch arguments\n", kProgram);
            return 1;
        }
    }
    // Holds control for the whole run. Nothing after this line happens until the application has
    // ended.
    const s32 result = RunMainApplication(operands, qcClientApp::GetStaticClass());
    // Called whatever the result was, so the output is finished after a failed run too. A write
    // failure changes the status only when the run itself succeeded, which keeps the original
    // error code.
    const bool written = platform::FinishStandardOutput(kProgram);
    if (result == 0 && !written) {
        return 1;
    }
    // A process status keeps only its low 8 bits, so a result of 256 would read as 0, a success.
    // Anything outside 0 to 255 is therefore reported as 1.
    return result >= 0 && result <= 255 ? result : 1;
}
