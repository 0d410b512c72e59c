// Voice between two consoles of a system-link race, headless: espeak-ng
// speaks a sentence, sox makes it 8 kHz mono, console A's port 0 captures it
// once A races (its communicator plugged by pad script), and console B's
// scripted voice records A's talker. The 20 ms envelope of B's recording
// follows the sentence (correlation at the best lag) and not another
// sentence (below 0.5): at least 0.9 over a clean link, and still closely
// through netsoak's proxy dropping a fifth of the datagrams each way.
#include "platform/voice/WaveFile.h"
#include "tests/support/CommandRun.h"
#include "tests/support/FreePortPair.h"
#include "tests/tools/GameRunSupport.h"
#include "tests/tools/ScriptedRaceRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<double> Envelope(const std::string& path)
{
    std::uint32_t rate = 8000;
    std::vector<std::int16_t> samples;
    std::string error;
    EXPECT_TRUE(platform::voice::ReadMonoWave(path, rate, samples, error)) << error;
    std::vector<double> env;
    for (std::size_t at = 0; at + 160 <= samples.size(); at += 160) {
        double sum = 0.0;
        for (std::size_t i = 0; i < 160; ++i) {
            sum += static_cast<double>(samples[at + i]) * samples[at + i];
        }
        env.push_back(std::max(-50.0, 20.0 * std::log10(std::sqrt(sum / 160.0) / 32768.0 + 1e-12)));
    }
    return env;
}

// The best Pearson correlation of the input's envelope with the recording's
// over the lags where at least half of the input overlaps the recording: the
// input whole inside it, or cut at its end, and with cutStart also at its
// start (a lossy link may lose the recording's first send).
double BestCorrelation(const std::vector<double>& input, const std::vector<double>& recording, bool cutStart)
{
    double best = -1.0;
    const long in = static_cast<long>(input.size());
    const long rec = static_cast<long>(recording.size());
    for (long lag = cutStart ? -in / 2 : 0; lag < rec; ++lag) {
        const long first = std::max(0L, -lag);
        const long n = std::min(in, rec - lag) - first;
        if (n < in / 2) {
            continue;
        }
        double ma = 0, mb = 0;
        for (long i = first; i < first + n; ++i) {
            ma += input[i];
            mb += recording[lag + i];
        }
        ma /= n;
        mb /= n;
        double ab = 0, aa = 0, bb = 0;
        for (long i = first; i < first + n; ++i) {
            ab += (input[i] - ma) * (recording[lag + i] - mb);
            aa += (input[i] - ma) * (input[i] - ma);
            bb += (recording[lag + i] - mb) * (recording[lag + i] - mb);
        }
        if (aa > 0 && bb > 0) {
            best = std::max(best, ab / std::sqrt(aa * bb));
        }
    }
    return best;
}

// A bad network between the consoles and the host: netsoak's proxy takes the
// host's address and the consoles' ports, the host listens on ports of its
// own, and each console in `consoles` reaches it only through the proxy
// (the others directly).
struct sLossyLink {
    std::uint32_t loss = 0;
    std::uint32_t seed = 1;
    std::string consoles;
};

struct sVoiceRun {
    double same = -1.0;
    double other = -1.0;
    std::string proxy;
};

sVoiceRun SpeakAcrossARace(const std::string& name, const sLossyLink* lossy)
{
    sVoiceRun result;
    // The scripts install both; a machine without them cannot run this test
    // and says so.
    EXPECT_EQ(RunCommand("command -v espeak-ng && command -v sox 2>&1").status, 0)
        << "espeak-ng and sox are needed (scripts/lib.sh installs them)";
    const std::string dir = ScratchFolder(name);
    fs::create_directories(dir + "/rec");
    const tCommandOutcome speech = RunCommand(
        "cd '" + dir + "' && espeak-ng -w s1.wav 'The quick brown fox jumps over the lazy dog while the racing blades "
        "fly around the track at great speed' && espeak-ng -w s2.wav 'Seven bright lanterns hang above the harbour, "
        "and a quiet ship waits for the morning tide to turn' && sox s1.wav -r 8000 -c 1 -b 16 a.wav && "
        "sox s2.wav -r 8000 -c 1 -b 16 b.wav 2>&1");
    EXPECT_EQ(speech.status, 0) << speech.output;
    if (speech.status != 0) {
        return result;
    }
    std::ofstream(dir + "/pads-a.txt") << "0 insert 0 pad\n0 communicator remove 0\nwait client state 8\n"
                                          "25 communicator insert 0\n";
    std::ofstream(dir + "/pads-b.txt") << "0 insert 0 pad\n";

    // The consoles' ports; behind a proxy, the host has ports of its own.
    const int port = FreeUdpPortPair();
    int hostPort = port;
    while (lossy != nullptr && (hostPort == port || hostPort == port + 1 || hostPort + 1 == port)) {
        hostPort = FreeUdpPortPair();
    }
    const auto net = [&](const char* address, int at) {
        return std::string(" --network udp --net-grace-ms 8000 --net-address ") + address + " --net-port " +
               std::to_string(at) +
               " --net-discovery-port " + std::to_string(at + 1) + " --net-discovery 127.0.0.40:" +
               std::to_string(at + 1);
    };
    const auto proxied = [&](const char* name) {
        return lossy != nullptr && lossy->consoles.find(name) != std::string::npos;
    };
    // Real time on both consoles: the capture runs at A's game time, the
    // recording at the sequence numbers A gave.
    const auto console = [&](const char* name, const char* address, const std::string& voice) {
        return "env -u DISPLAY -u WAYLAND_DISPLAY -u QV_GRAPHICS " + std::string(QV_BINARY_DIR) +
               "/bin/quintavale --graphics headless --no-raster --audio recording --pads scripted --pad-script " + dir +
               "/pads-" + name + ".txt --language english --content-dir " + QV_BINARY_DIR + "/content --cache-dir " +
               dir + "/z" + name + " --save-dir " + dir + "/u --temp-dir " + dir + "/t --trace-states --join-wait 60" +
               " --join 127.0.0.40 --voice scripted --voice-system-link" +
               net(address, proxied(name) ? port : hostPort) + voice + " > " + name + ".out 2>&1 &\n" + name +
               "=$!\n";
    };
    std::ostringstream script;
    script << "set -u\ncd '" << dir << "'\n"
           << "waitfor() {\n"
           << "  for i in $(seq 1 $(( $3 * 2 ))); do grep -q -- \"$2\" \"$1\" 2>/dev/null && return 0; sleep 0.5; done\n"
           << "  echo \"timed out waiting for '$2' in $1\"; return 1\n}\n";
    script << QV_BINARY_DIR << "/bin/qvserver" << net("127.0.0.40", hostPort) << " --resource-dir " << QV_BINARY_DIR
           << "/content --race-players 2 --race-laps 1 --server-sleep-ms 10 lan > server.out 2>&1 &\nserver=$!\n";
    if (lossy != nullptr) {
        script << QV_BINARY_DIR << "/bin/netsoak --role proxy --proxy-host 127.0.0.40";
        if (proxied("a")) {
            script << " --proxy-client 127.0.0.41=127.0.0.51";
        }
        if (proxied("b")) {
            script << " --proxy-client 127.0.0.42=127.0.0.52";
        }
        script << " --port " << port << " --discovery-port " << port + 1 << " --host-port " << hostPort
               << " --host-discovery-port " << hostPort + 1 << " --loss " << lossy->loss << " --reorder 0 --seed "
               << lossy->seed << " --deadline 600 > proxy.out 2>&1 &\nproxy=$!\n"
               << "waitfor proxy.out 'netsoak proxy: ready' 60\n";
    }
    script << console("a", "127.0.0.41", " --voice-capture-file 0=" + dir + "/a.wav");
    script << "waitfor server.out 'joined: Player 1' 200\n";
    script << console("b", "127.0.0.42", " --voice-record-dir " + dir + "/rec");
    // B records until A's capture has ended and its last send has come.
    script << "waitfor a.out 'client state 8' 300 && waitfor a.out 'capture of port 0 ended' 120 && sleep 2\n"
           << "kill -INT $a $b $server 2>/dev/null; wait $a $b $server\n";
    if (lossy != nullptr) {
        script << "kill -INT $proxy; wait $proxy\n";
    }
    std::ofstream(dir + "/run.sh") << script.str();
    const tCommandOutcome run = RunCommand("timeout 600 bash '" + dir + "/run.sh' 2>&1");
    const std::string a = ReadText(dir + "/a.out");
    const std::string b = ReadText(dir + "/b.out");
    result.proxy = ReadText(dir + "/proxy.out");
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.output.find("timed out"), std::string::npos) << run.output << a << b << result.proxy;
    EXPECT_NE(a.find("voice: system-link set-up, on, 1 other console(s)"), std::string::npos) << a;
    EXPECT_NE(b.find("voice: system-link set-up, on, 1 other console(s)"), std::string::npos) << b;
    // A joined first: console 0, its port 0.
    const std::string recording = dir + "/rec/talker-0-0.wav";
    EXPECT_TRUE(fs::exists(recording)) << b;
    if (!fs::exists(recording)) {
        return result;
    }
    const std::vector<double> heard = Envelope(recording);
    result.same = BestCorrelation(Envelope(dir + "/a.wav"), heard, lossy != nullptr);
    result.other = BestCorrelation(Envelope(dir + "/b.wav"), heard, lossy != nullptr);
    std::printf("voice envelope correlation: %.3f (the sentence), %.3f (another)\n%s", result.same, result.other,
                result.proxy.c_str());
    // A failed run's files stay for a look.
    if (!::testing::Test::HasFailure()) {
        fs::remove_all(dir);
    }
    return result;
}

}  // namespace

TEST(QuintavaleVoice, ASentenceSpokenOnOneConsoleIsRecordedOnTheOther)
{
    const sVoiceRun run = SpeakAcrossARace("quintavale-voice", nullptr);
    EXPECT_GE(run.same, 0.9);
    EXPECT_LT(run.other, 0.5);
}

// B (the listener) reaches the host through the proxy, A directly: the voice
// crosses the bad link once, as between a hosting console and one that
// joined it. The proxy loses connection requests and acceptances as it loses
// data frames: a joining console asks again until it is accepted. Sends of
// 0.2 s travel in one datagram each, so a drop takes ten frames at once,
// which B hides as well as it can. The sentence makes only some 25 sends,
// and which datagrams carry voice depends on timing, so the figure spreads
// widely from run to run whatever the seed: 0.49 to 0.95, mostly 0.7 to 0.9,
// over 18 runs with B or A behind the proxy (0.59 to 0.71 in 4 runs while
// the gaps were silent). The test asks for what every run keeps with a
// margin: the sentence, clearly more than another one. How well a lost send
// is hidden is measured without the network's chance (VoiceEngine tests).
// QV_VOICE_SEED=N runs the proxy with another seed, QV_VOICE_PROXIED names
// the consoles behind it ("ab": both, when the voice crosses it twice, and
// the margin over another sentence may not hold).
TEST(QuintavaleVoiceLoss, ASentenceStillComesThroughALinkThatDropsAFifthOfItsDatagrams)
{
    const char* seed = std::getenv("QV_VOICE_SEED");
    sLossyLink lossy;
    lossy.loss = 20;
    lossy.seed = seed != nullptr ? static_cast<std::uint32_t>(std::atoi(seed)) : 1;
    lossy.consoles = std::getenv("QV_VOICE_PROXIED") != nullptr ? std::getenv("QV_VOICE_PROXIED") : "b";
    const sVoiceRun run = SpeakAcrossARace("quintavale-voice-loss", &lossy);
    EXPECT_NE(run.proxy.find("netsoak proxy: from the host to 127.0.0.42"), std::string::npos) << run.proxy;
    EXPECT_GE(run.same, 0.4);
    EXPECT_GE(run.same - run.other, 0.1);
}
