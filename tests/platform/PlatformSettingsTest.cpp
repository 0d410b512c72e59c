/*
 * Checks the order in which a setting's value is looked up, changing one source at a time.
 */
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
    // The environment variable is still set here, so the option has to win over it.
    s.Set("content-dir", "/from/option");
    EXPECT_EQ(s.Get("content-dir", "fallback"), "/from/option");
    unsetenv("QV_CONTENT_DIR");
}
