#include "platform/settings/PlatformSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

using platform::PlatformSettings;

TEST(PlatformSettings, OptionBeatsEnvironmentBeatsDefault)
{
    PlatformSettings s;
    s.Register("content-dir", "content folder");
    EXPECT_EQ(PlatformSettings::EnvironmentName("content-dir"), "QV_CONTENT_DIR");

    unsetenv("QV_CONTENT_DIR");
    EXPECT_EQ(s.Get("content-dir", "fallback"), "fallback");
    setenv("QV_CONTENT_DIR", "/from/env", 1);
    EXPECT_EQ(s.Get("content-dir", "fallback"), "/from/env");
    s.Set("content-dir", "/from/option");
    EXPECT_EQ(s.Get("content-dir", "fallback"), "/from/option");
    unsetenv("QV_CONTENT_DIR");
}

TEST(PlatformSettings, TakesRegisteredOptionsOnly)
{
    PlatformSettings s;
    s.Register("port", "udp port");
    s.Register("lang", "language");
    std::vector<std::string> args{"demo", "--port=1002", "--other=1", "connect", "--lang", "fr", "x"};
    std::string error;
    ASSERT_TRUE(s.TakeOptions(args, &error));
    EXPECT_EQ(args, (std::vector<std::string>{"demo", "--other=1", "connect", "x"}));
    EXPECT_EQ(s.Get("port", ""), "1002");
    EXPECT_EQ(s.Get("lang", ""), "fr");

    std::vector<std::string> bad{"--lang"};
    EXPECT_FALSE(s.TakeOptions(bad, &error));
    EXPECT_NE(error.find("--lang"), std::string::npos);
}
