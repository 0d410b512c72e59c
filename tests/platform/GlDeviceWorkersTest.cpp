// The software renderer's workers yield the cores to the thread that feeds
// them, and only they do.
#include "platform/opengl/GlDevice.h"
#include "platform/graphics/GraphicsSystem.h"
#include "tests/support/HeadlessPixelDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

struct Thread {
    long tid = 0;
    bool worker = false;
    int priority = 0;
};

// Every thread of this process, whether the renderer named it its worker,
// and its priority now.
std::vector<Thread> ListThreads()
{
    std::vector<Thread> threads;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return threads;
    }
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        char name[32] = {};
        if (FILE* file = std::fopen(path, "r")) {
            if (std::fgets(name, sizeof name, file) == nullptr) {
                name[0] = '\0';
            }
            std::fclose(file);
        }
        errno = 0;
        const int priority = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (priority == -1 && errno != 0) {
            continue; // ended meanwhile
        }
        threads.push_back({tid, std::strncmp(name, "llvmpipe", 8) == 0, priority});
    }
    closedir(tasks);
    return threads;
}

} // namespace

TEST(GlDeviceWorkers, TheRenderersWorkersRunBelowTheDrawingThreadAndNoOtherThreadMoves)
{
    std::unique_ptr<GraphicsSystem> system;
    std::unique_ptr<GraphicsDevice> device;
    std::string error;
    ASSERT_TRUE(OpenHeadlessPixelDevice(8, system, device, error)) << error;
    const int own = getpriority(PRIO_PROCESS, 0);
    std::uint32_t workers = 0;
    for (const Thread& t : ListThreads()) {
        workers += t.worker ? 1 : 0;
        // The device lowered them as it opened.
        if (t.worker) {
            EXPECT_EQ(t.priority, std::min(own + 3, 19)) << "worker " << t.tid;
        }
    }
    if (workers == 0) {
        GTEST_SKIP() << "the renderer runs no workers of its own here";
    }
    // Each device of a process lowers the same workers again: the steps count
    // from the drawing thread each time, so twenty races in one process do
    // not push them further down.
    struct Case {
        int steps;
        int expected;
    };
    const Case cases[] = {{3, 3}, {3, 3}, {-4, 0}};
    for (const Case& c : cases) {
        if (c.expected < 3 && geteuid() != 0) {
            continue; // raising a priority again needs the right to
        }
        const std::vector<Thread> before = ListThreads();
        EXPECT_EQ(LowerRendererWorkers(c.steps), workers) << c.steps;
        for (const Thread& t : ListThreads()) {
            if (t.worker) {
                EXPECT_EQ(t.priority, std::min(own + c.expected, 19)) << "worker " << t.tid << ", steps " << c.steps;
                continue;
            }
            for (const Thread& b : before) {
                if (b.tid == t.tid) {
                    EXPECT_EQ(t.priority, b.priority) << "thread " << t.tid << " is not the renderer's";
                }
            }
        }
    }
    // The device as it opened them.
    LowerRendererWorkers(3);
}
