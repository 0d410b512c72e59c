/*
 * Runs the quintavale program as a child process and follows it through the log file that takes
 * its output. Start writes the pad script once and launches the program; Trace and WaitFor read
 * the log afresh at each call, so they work while the game runs. The free functions only append
 * steps to a script, which therefore has to be complete before Start.
 */
#include "tests/qvonline/GameConsole.h"

#include "gui/qcGUI.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace qvtest {

std::string On(u32 screen)
{
    return "screen " + std::to_string(screen);
}

GameConsole::GameConsole(const TempFolder& folder, std::string name)
    : m_dir(folder / name), m_log(folder / (name + ".out"))
{
    std::filesystem::create_directories(m_dir);
}

bool GameConsole::Start(const tsPadScript& pads, const std::string& address, int port, int discovery,
                        const std::string& service, const std::string& accounts)
{
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before the game starts.
    std::ofstream(m_dir + "/pads.txt") << pads.text;
    const std::string bin = QV_BINARY_DIR;
    // Each frame sleeps a little, so that three consoles and the service
    // do not spin two processors between them while they wait on one
    // another; the frame limit is only a last stop far beyond the run. Voice
    // is left as a player finds it: on from the sign-in without a headset,
    // which the options' players met need.
    std::vector<std::string> args = {
        "--graphics", m_every != 0 ? "headless" : "recording", "--audio", "recording", "--pads", "scripted", "--pad-script",
        m_dir + "/pads.txt", "--language", "english", "--region", "1", "--content-dir", bin + "/content",
        "--cache-dir", m_dir + "/z", "--save-dir", m_dir + "/u", "--temp-dir", m_dir + "/t", "--fixed-step",
        "--frame-sleep-ms", "2", "--frames", "200000", "--trace-gui", "--trace-states", "--trace-online",
        "--autopilot", "--save-free-blocks", "100", "--network", "udp", "--net-grace-ms", "8000",
        "--net-address", address, "--net-port",
        std::to_string(port), "--net-discovery-port", std::to_string(discovery), "--online-service", service,
        "--online-accounts", accounts};
    if (m_every != 0) {
        args.insert(args.end(), {"--png-every", std::to_string(m_every), m_pictures, "--draw-before-kept", "1"});
    }
    return m_process.Start(BinaryPath("quintavale"), args, m_log);
}

std::string GameConsole::Trace() const
{
    // Wraps the log in a command's outcome, so that ReadGameRun can parse a run that is still
    // going.
    return ReadGameRun(tCommandOutcome{ReadFile(m_log), 0, true}).trace;
}

bool GameConsole::WaitFor(const std::string& line, int seconds, size_t count)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // The newline put in front lets the trace's first line match like the others. Only whole
        // lines count: "screen 1" is not found in "screen 12".
        const std::string trace = "\n" + Trace();
        size_t found = 0;
        // Searching on from at + 1 lets the newline that closes one match open the next:
        // "\nA\nA\n" holds A twice, at 0 and at 2.
        for (size_t at = trace.find("\n" + line + "\n"); at != std::string::npos;
             at = trace.find("\n" + line + "\n", at + 1)) {
            ++found;
        }
        if (found >= count) {
            return true;
        }
        // Tested after the search, so the log is read at least once even with 0 seconds; a game
        // that has ended stops the wait early.
        if (Clock::now() > end || !m_process.Running()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int GameConsole::Stop()
{
    return m_process.Stop(SIGTERM, 30000);
}

std::string GameConsole::Output() const
{
    return ReadFile(m_log);
}

tsPadScript ToTheLogonScreen()
{
    tsPadScript script = SkipFilmsAndStart(1);
    script.Wait("box 18 15", 20).A().Pause(30).Right().A();
    FromTheMainMenuToTheLogonScreen(script);
    return script;
}

void FromTheMainMenuToTheLogonScreen(tsPadScript& script)
{
    script.Wait(On(qcGUI::kScreenMainMenu), 30).Right(3).A();
    script.Wait(On(qcGUI::kScreenMultiplayerMenu), 30).Right(2).A();
    // Ends on a wait, not a press, so that whatever is appended next, such as SignIn's first A, is
    // meant for the logon screen.
    script.Wait(On(qcGUI::kScreenOnlineLogon), 30);
}

void SignIn(tsPadScript& script)
{
    script.A().Pause(10).A().Pause(10).A();
    script.Wait(On(qcGUI::kScreenOnlineMenu), 30);
}

void ReadyForTheLobby(tsPadScript& script, u32 players)
{
    script.Wait(On(qcGUI::kScreenMultiplayerSelect), 10).Wait("race players " + std::to_string(players), 10);
    // No trace line is awaited between these presses, only pauses; the lobby's line then shows
    // that they took effect.
    script.A().Pause(10).A().Pause(10).A().Pause(10).A();
    script.Wait(On(qcGUI::kScreenLobby), 10);
}

} // namespace qvtest
