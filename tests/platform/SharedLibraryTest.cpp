// Libraries opened on first use: a missing library or entry is an error
// with the loader's reason, never a crash or a null call.
#include "platform/kernel/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

TEST(SharedLibrary, FindsTheEntriesOfALibraryItOpened)
{
    platform::SharedLibrary c("libc.so.6");
    ASSERT_TRUE(c.IsOpen()) << c.GetError();
    std::size_t (*length)(const char*) = nullptr;
    ASSERT_TRUE(c.Find("strlen", length));
    EXPECT_EQ(length("blade"), 5u);
    EXPECT_TRUE(c.GetError().empty());

    int (*missing)() = nullptr;
    EXPECT_FALSE(c.Find("qv_no_such_entry", missing));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(c.GetError().find("qv_no_such_entry"), std::string::npos) << c.GetError();
}

TEST(SharedLibrary, AMissingLibraryIsClosedWithItsReason)
{
    platform::SharedLibrary none("libqv-no-such-library.so.0");
    EXPECT_FALSE(none.IsOpen());
    EXPECT_NE(none.GetError().find("libqv-no-such-library.so.0"), std::string::npos) << none.GetError();
    int (*entry)() = reinterpret_cast<int (*)()>(1);
    EXPECT_FALSE(none.Find("strlen", entry));
    EXPECT_EQ(entry, nullptr);
}
