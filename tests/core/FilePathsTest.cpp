/*
 * Checks path helpers that work on the text alone: in-place normalising, and cutting at the last
 * slash or last dot.
 */
#include "core/files/FilePaths.h"

#include <gtest/gtest.h>

#include <string>

TEST(FilePaths, NormalisePathTurnsBackslashesAndCapitalsOnly)
{
    // The two bytes above ASCII must come through unchanged, and the length stays the same because
    // the edit is made in the string's own buffer.
    std::string path = "D:\\XBOX\\Tracks\\Ab_9.FAB\xC4\xE9";
    NormalisePath(path.data());
    EXPECT_EQ(path, "d:/xbox/tracks/ab_9.fab\xC4\xE9");
    NormalisePath(nullptr);
}

TEST(FilePaths, DirectoryAndExtension)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* stripped;
    };
    const Case cases[] = {
        {"a/b/c", "a/b", "a/b/c"},
        {"name", "", "name"},
        {"/name.fab", "", "/name"},
        {"/a/b.fab", "/a", "/a/b"},
        {"x.y/name", "x.y", "x"}, // the last '.' may lie in a folder name
        {"tracks/alpha.track.fab", "tracks", "tracks/alpha.track"},
        {"", "", ""},
        {".fab", "", ""},
        {"dir/", "dir", "dir/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DirectoryOfPath(c.path), c.directory) << c.path;
        EXPECT_EQ(StripExtension(FcString(c.path)), c.stripped) << c.path;
    }
    // A null path gives an empty directory, as does a path without a slash.
    EXPECT_TRUE(DirectoryOfPath(nullptr).IsEmpty());
}
