// Every writer of the game and the tools, killed at random moments while it
// replaces a file: what is left under the file's name is the old file or the
// new one, whole, never part of either. (Writing in place, the attract
// recording and tweaks_edit.xml were left empty or cut short, and the old
// file lost.) Each writer runs in a child process that the test kills.
#include "client/replay/qcRaceReplay.h"
#include "core/files/FcFileVolumeList.h"
#include "platform/files/HostFile.h"
#include "platform/files/ReplacingFile.h"
#include "tests/sim/ContentVolumeSupport.h"
#include "track/qcClientTrack.h"
#include "track/qcTrackTweaks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string, just like an empty file, so a name left
// without its file also counts as broken below.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A recording of many frames, so that writing it takes a while; version
// changes every frame's time.
qcRaceReplay* MakeRecording(u32 version)
{
    qcRaceReplay* replay = static_cast<qcRaceReplay*>(qcRaceReplay::Create());
    qsReplayPlayerPlace places[8];
    for (u32 i = 0; i < 8; ++i) {
        places[i] = {true, static_cast<u8>(i), static_cast<u8>(i + 1)};
    }
    for (u32 i = 0; i < 2000; ++i) {
        qsServerKeyframe frame;
        frame.blade_count = 8;
        // Version 1 spans the times 1.0 to 40.98 and version 2 spans 2.0 to 41.98, so every frame
        // differs between the two, in its time and in each blade's z.
        frame.server_time = static_cast<float>(version) + 0.02f * static_cast<float>(i);
        for (u32 b = 0; b < 8; ++b) {
            frame.blades[b].position = FcVector{static_cast<float>(i), static_cast<float>(b), frame.server_time};
        }
        replay->data.Add(frame, places);
    }
    replay->track_name = "oval";
    return replay;
}

// Both versions come to 78,890 bytes and differ only in the first digit of each line. Size alone
// could not tell them apart, and a mix of the two equals neither.
std::string Lines(u32 version)
{
    std::string text;
    for (u32 i = 0; i < 5000; ++i) {
        text += std::to_string(version) + "," + std::to_string(i) + ",0.5,1.25\n";
    }
    return text;
}

struct sWriter {
    const char* what;
    const char* file;                 // under the scratch folder
    std::function<bool(u32)> write;   // writes version 1 or 2 of the file
};

} // namespace

TEST(WriteKill, EveryWriterLeavesTheOldFileOrTheNewNeverABrokenOne)
{
    ScratchFolder scratch("write-kill");
    const std::string root = scratch.Path();
    std::filesystem::create_directories(root + "/attract");
    std::filesystem::create_directories(root + "/tracks/oval");
    ScopedContentVolume volume(root);
    // The first two writers name their files relative to the volume, so it has to accept writes
    // before they run; the other three use full paths under root.
    volume.AllowWriting();

    const sWriter writers[] = {
        {"attract recording (--save-attract)", "attract/oval.fab",
         [](u32 version) {
             qcRaceReplay* replay = MakeRecording(version);
             const bool saved = qcRaceReplay::SaveToFile(replay, "attract/oval.fab");
             replay->Destroy();
             return saved;
         }},
        {"tweaks_edit.xml (every race load)", "tracks/oval/tweaks_edit.xml",
         [](u32 version) {
             qcClientTrack* track = qcClientTrack::Create();
             track->track_name = "oval";
             track->p_tweaks = qcTrackTweaks::Create();
             track->p_tweaks->far_clip = 1000.0f * static_cast<float>(version);
             track->SaveTweaks();
             track->Destroy();
             // SaveTweaks reports nothing here. If it wrote nothing, the checks below for a
             // non-empty file and for two differing versions would fail instead.
             return true;
         }},
        {"host file (objfile convert)", "converted.fab",
         [&](u32 version) {
             const std::string bytes = Lines(version);
             platform::HostFile file;
             // The chain stops at the first failure, so Commit is reached only after all the bytes
             // were accepted.
             return file.Open(root + "/converted.fab", platform::HostFile::Mode::Write) &&
                    file.Write(bytes.data(), bytes.size()) && file.Commit();
         }},
        {"printed table (camtrace, particleplot, racesim)", "trace.csv",
         [&](u32 version) {
             platform::ReplacingFile file;
             bool ok = file.Open(root + "/trace.csv");
             for (u32 i = 0; ok && i < 5000; ++i) {
                 ok = file.Print("%u,%u,0.5,1.25\n", version, i);
             }
             return ok && file.Commit();
         }},
        {"whole contents (mkcontent, save names)", "structure.xml",
         [&](u32 version) {
             const std::string text = Lines(version);
             return platform::ReplaceFileContents(root + "/structure.xml", text.data(), text.size());
         }},
    };

    // The fixed seed repeats the same random sequence in each run, though the delays still scale
    // with the measured span.
    std::mt19937 random(81);
    constexpr u32 kKills = 20;
    for (const sWriter& writer : writers) {
        SCOPED_TRACE(writer.what);
        const std::string path = root + "/" + writer.file;
        // Version 2 is written first, only to learn its bytes. Version 1 then stays on disk as the
        // old file that each child sets out to replace.
        ASSERT_TRUE(writer.write(2));
        const std::string second = ReadWhole(path);
        ASSERT_TRUE(writer.write(1));
        const std::string first = ReadWhole(path);
        ASSERT_FALSE(first.empty());
        ASSERT_NE(first, second);

        // How long the writer takes in a child of its own, start to end.
        const auto runChild = [&]() {
            const pid_t child = fork();
            if (child == 0) {
                // _exit keeps the child from returning into the test code, and from flushing a
                // second time any output buffered before the fork.
                _exit(writer.write(2) ? 0 : 1);
            }
            return child;
        };
        const auto started = std::chrono::steady_clock::now();
        const pid_t timed = runChild();
        ASSERT_GT(timed, 0);
        int status = 0;
        ASSERT_EQ(waitpid(timed, &status, 0), timed);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                               started);
        // An undisturbed child has to produce the same bytes as the parent did, or the comparisons
        // after the kills would mean nothing.
        EXPECT_EQ(ReadWhole(path), second);
        ASSERT_TRUE(writer.write(1));

        u32 old = 0;
        u32 replaced = 0;
        u32 broken = 0;
        // Both ends are included: with a span of 4000 us the delay is 0 to 4000 us, so a kill may
        // come before the child has begun or after it has finished.
        std::uniform_int_distribution<long> moment(0, span.count());
        for (u32 kill = 0; kill < kKills; ++kill) {
            const pid_t child = runChild();
            // A failed fork gives -1, and kill(-1) would signal every process the test may reach,
            // so the test must stop here.
            ASSERT_GT(child, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(child, SIGKILL);
            // Only after the wait is the child surely gone and the file at rest. The status is not
            // checked, since the child may have ended by itself before the signal.
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const std::string left = ReadWhole(path);
            if (left == first) {
                ++old;
            } else if (left == second) {
                ++replaced;
                // Puts the old file back; otherwise the next child would replace version 2 with
                // itself and the outcome would tell nothing.
                ASSERT_TRUE(writer.write(1));
            } else {
                ++broken;
                ASSERT_TRUE(writer.write(1));
            }
        }
        std::printf("  %-48s %u kills in %ld us: %u old, %u new, %u broken\n", writer.what, kKills,
                    static_cast<long>(span.count()), old, replaced, broken);
        // Only broken files fail the test. How the rest divide into old and new depends on timing,
        // so even 20 old and 0 new passes.
        EXPECT_EQ(broken, 0u);
    }
}
