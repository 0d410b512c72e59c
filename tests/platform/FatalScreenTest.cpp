/*
 * Checks the fatal error screen through a surface that records its text, then the UTF-16
 * conversion and the process exit.
 */
#include "platform/kernel/FatalScreen.h"
#include "platform/kernel/RecordingFatalSurface.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(FatalScreen, RecordingSurfaceKeepsThePresentedFrame)
{
    platform::RecordingFatalSurface surface(800);
    // While the recording surface lives, opening a surface gives that same object.
    platform::FatalSurface& open = platform::OpenFatalSurface();
    EXPECT_EQ(&open, &surface);
    EXPECT_EQ(open.GetWidth(), 800u);
    open.Clear();
    open.DrawText(50, 10, u"first", 5);
    // The last argument counts characters, so 6 keeps only "second".
    open.DrawText(50, 48, u"second line", 6);
    EXPECT_TRUE(surface.GetPresented().empty());
    open.Present();
    ASSERT_EQ(surface.GetPresented().size(), 2u);
    EXPECT_EQ(surface.GetPresented()[1].text, u"second");
    EXPECT_EQ(surface.GetPresented()[1].y, 48);
    EXPECT_EQ(surface.GetPresentCount(), 1u);
}

TEST(FatalScreen, DefaultSurfaceIsTheConsoleDisplaySize)
{
    EXPECT_EQ(platform::OpenFatalSurface().GetWidth(), 640u);
    EXPECT_EQ(platform::GetFatalFont().LineHeight(), 38u);
}

TEST(FatalScreen, Utf16ToUtf8)
{
    EXPECT_EQ(platform::Utf16ToUtf8(u"abc", 3), "abc");
    EXPECT_EQ(platform::Utf16ToUtf8(u"é€", 2), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(platform::Utf16ToUtf8(u"\U0001F600", 2), "\xF0\x9F\x98\x80");
    // Each unpaired surrogate becomes U+FFFD (EF BF BD). The expected literal is split because an
    // "a" right after \xBD would be read as another hex digit.
    const char16_t lone[] = {0xD800, u'a', 0xDC00};
    EXPECT_EQ(platform::Utf16ToUtf8(lone, 3), "\xEF\xBF\xBD" "a\xEF\xBF\xBD");
}

TEST(FatalScreenDeathTest, EndProcessExitsWithTheStatusAfterTheHook)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(platform::EndProcess(5), ::testing::ExitedWithCode(5), "");
    // The hook is set inside the child process, so it doesn't outlast this check.
    EXPECT_EXIT(
        {
            platform::SetEndProcessHook([](int status) { std::fprintf(stderr, "hook saw %d\n", status); });
            platform::EndProcess(9);
        },
        ::testing::ExitedWithCode(9), "hook saw 9");
}
