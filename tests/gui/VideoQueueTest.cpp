// The GUI's video queue over a scripted movie device: the ring, flushes,
// interruptible and logo movies, and a queue without a device.
#include "gui/qcGUIVideoQueue.h"
#include "services/movie/FiMovie.h"
#include "services/movie/FiMovieDevice.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

// Movies that play for a set number of updates; the device logs each open.
class tcScriptedMovie : public FiMovie {
public:
    // The list of ended movies is held by reference and written on destruction, so the device that
    // owns it must outlive its movies. The tests declare the device before the queue for this
    // reason.
    tcScriptedMovie(std::vector<std::string>& ended, std::string name, int frames)
        : m_ended(ended), m_name(std::move(name)), m_frames(frames) {}
    // Logs when the movie is deleted, which is not the same as its last frame having played.
    ~tcScriptedMovie() override { m_ended.push_back(m_name); }
    FiObject* Clone() const override { return nullptr; }
    // With 3 frames the first two updates return true and the third returns false; with 1 the very
    // first update ends the movie.
    bool Update(float) override { return --m_frames > 0; }
    void Draw() override {}

private:
    std::vector<std::string>& m_ended;
    std::string m_name;
    int m_frames;
};

class tcScriptedMovieDevice : public FiMovieDevice {
public:
    FiObject* Clone() const override { return nullptr; }
    bool Init() override { return true; }
    void Shutdown() override {}
    FiMovie* OpenMovie(const FcString& name, bool flag) override
    {
        // Logged before the failure below, so a movie that cannot be opened still counts as an
        // attempt.
        opened.push_back(name.GetChars());
        flags.push_back(flag);
        if (name == FcString("videos/missing")) {
            return nullptr;
        }
        return new (std::nothrow) tcScriptedMovie(ended, name.GetChars(), frames);
    }

    // Copied into each movie as it opens, so a test sets it before the update that opens one.
    int frames = 3;
    std::vector<std::string> opened;
    std::vector<bool> flags;
    std::vector<std::string> ended;
};

qsVideoRequest Request(const char* name, u8 interruptible = 1)
{
    qsVideoRequest r;
    r.name = FcString(name);
    r.interruptible = interruptible;
    return r;
}

// Updates until the queue is idle (at most n times).
void RunOut(qcGUIVideoQueue& queue, int n = 100)
{
    // The cap keeps a queue that never becomes idle from hanging the test. Reaching it is no
    // failure by itself; the callers' checks afterwards must show it.
    for (int i = 0; i < n && !queue.IsIdle(); ++i) {
        queue.Update(0.033f);
    }
}

} // namespace

// Push on a full queue gives up the oldest request: the sixth push drops m1, the count stays at 5,
// and m2 to m6 play in order.
TEST(VideoQueue, SixPushesLoseTheFirst)
{
    tcScriptedMovieDevice device;
    device.frames = 1;
    {
        qcGUIVideoQueue queue(&device);
        for (int i = 1; i <= 6; ++i) {
            queue.Push(Request(("videos/m" + std::to_string(i)).c_str()));
        }
        EXPECT_EQ(queue.count, 5u);
        RunOut(queue);
    }
    const std::vector<std::string> expected = {"videos/m2", "videos/m3", "videos/m4", "videos/m5", "videos/m6"};
    EXPECT_EQ(device.opened, expected);
}

// Unlike Push, Enqueue without flush turns the new request away and leaves the five waiting ones
// alone. With flush it clears them first, so only videos/b remains.
TEST(VideoQueue, EnqueueRefusesAFullQueueWithoutFlush)
{
    tcScriptedMovieDevice device;
    qcGUIVideoQueue queue(&device);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(queue.Enqueue(false, FcString("videos/a"), 0, 1));
    }
    EXPECT_FALSE(queue.Enqueue(false, FcString("videos/lost"), 0, 1));
    EXPECT_EQ(queue.count, 5u);
    EXPECT_TRUE(queue.Oldest().name == FcString("videos/a"));
    EXPECT_TRUE(queue.Enqueue(true, FcString("videos/b"), 1, 1));
    EXPECT_EQ(queue.count, 1u);
    queue.Update(0.0f);
    // A single entry shows that enqueuing opens nothing by itself, and that none of the flushed
    // requests reached the device.
    ASSERT_EQ(device.opened.size(), 1u);
    EXPECT_EQ(device.opened[0], "videos/b");
    EXPECT_TRUE(device.flags[0]);
}

TEST(VideoQueue, FlushEndsOnlyInterruptibleMovies)
{
    const struct {
        u8 interruptible;
        bool endedAtOnce;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        tcScriptedMovieDevice device;
        // Long enough that the movie is still playing after the two updates below, when Stop is
        // called.
        device.frames = 4;
        qcGUIVideoQueue queue(&device);
        queue.Enqueue(false, FcString("videos/first"), 0, c.interruptible);
        queue.Update(0.0f); // opens
        queue.Update(0.0f); // plays
        ASSERT_NE(queue.movie, nullptr);
        // Stop reports whether the queue is free of a playing movie: true once the interruptible
        // one is ended, false while the other plays on.
        EXPECT_EQ(queue.Stop(), c.endedAtOnce);
        // A waiting request for the flush to drop; it must never show up among the opened movies.
        queue.Enqueue(false, FcString("videos/first_again"), 0, c.interruptible);
        EXPECT_TRUE(queue.Enqueue(true, FcString("videos/next"), 0, 1));
        EXPECT_EQ(queue.count, 1u);
        if (c.endedAtOnce) {
            EXPECT_EQ(queue.movie, nullptr);
        } else {
            // The logo movie plays on; the new request follows it.
            EXPECT_NE(queue.movie, nullptr);
        }
        RunOut(queue);
        const std::vector<std::string> expected = {"videos/first", "videos/next"};
        // The cast prints the flag as a number, since a u8 would be streamed as a character.
        EXPECT_EQ(device.opened, expected) << int(c.interruptible);
        // Both movies are destroyed in either case, the first by Stop or by playing to its end.
        EXPECT_EQ(device.ended.size(), 2u);
    }
}

TEST(VideoQueue, FailedOpensAndMissingDevicesDropTheRequest)
{
    tcScriptedMovieDevice device;
    device.frames = 1;
    qcGUIVideoQueue queue(&device);
    EXPECT_TRUE(queue.Stop()); // idle
    queue.Push(Request("videos/missing"));
    queue.Push(Request("videos/after"));
    // The missing film is passed over in the same step.
    queue.Update(0.0f);
    ASSERT_NE(queue.movie, nullptr);
    EXPECT_EQ(queue.playing, 1);
    EXPECT_EQ(queue.playing_name, FcString("videos/after"));
    RunOut(queue);
    // The failed open is one of the two, and neither request was tried again.
    EXPECT_EQ(device.opened.size(), 2u);
    EXPECT_TRUE(queue.playing_name.IsEmpty());

    // Without a device every request is passed over at once.
    qcGUIVideoQueue bare(nullptr);
    // Enqueue accepts requests even with no device; they are dropped only in Update, where one
    // call clears both.
    EXPECT_TRUE(bare.Enqueue(false, FcString("videos/none"), 0, 1));
    EXPECT_TRUE(bare.Enqueue(false, FcString("videos/other"), 0, 1));
    bare.Update(0.0f);
    EXPECT_TRUE(bare.IsIdle());
}
