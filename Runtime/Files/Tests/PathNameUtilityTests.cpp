/*
 * Table-driven tests of the text-only path helpers. Each row pairs inputs with the expected
 * answer, and the streamed text after each EXPECT names the failing row.
 */
#include "Runtime/Files/PathNameUtility.h"

#include <gtest/gtest.h>

namespace
{
struct TwoInOneOut
{
    const char* a;
    const char* b;
    const char* expected;
};
struct OneInOneOut
{
    const char* in;
    const char* expected;
};
} // namespace

TEST(PathNameUtility, AppendPathNamePutsExactlyOneSlashAtTheSeam)
{
    // Two slashes at the seam collapse to one, so "/" + "/" gives "/". An empty side returns the
    // other side, and "" + "" gives "".
    const TwoInOneOut cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"},   {"", "b", "b"},       {"a", "", "a"},     {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},  {"", "", ""},        {"/", "/", "/"},      {"/root", "x/y", "/root/x/y"},
    };
    for (const TwoInOneOut& c : cases)
        EXPECT_EQ(c.expected, AppendPathName(c.a, c.b)) << "'" << c.a << "' + '" << c.b << "'";
}

TEST(PathNameUtility, AppendPathNameExtension)
{
    // An existing extension is kept: "dir/a.b" + "c" gives "dir/a.b.c".
    const TwoInOneOut cases[] = {{"name", "txt", "name.txt"}, {"name", "", "name"}, {"dir/a.b", "c", "dir/a.b.c"}};
    for (const TwoInOneOut& c : cases)
        EXPECT_EQ(c.expected, AppendPathNameExtension(c.a, c.b)) << c.a << " " << c.b;
}

TEST(PathNameUtility, ExtensionsComeFromTheLastComponentOnly)
{
    // The dot in "dir.x" belongs to a directory, so that path has no extension. "file." has an
    // empty extension, yet its dot is still deleted. ".hidden" counts as the extension "hidden"
    // with an empty stem.
    const struct
    {
        const char* path;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"dir.x/file", "", "dir.x/file"},
        {"dir/file.tar.gz", "gz", "dir/file.tar"},
        {"file", "", "file"},
        {"file.", "", "file"},
        {".hidden", "hidden", ""},
        {"a.b/c.d", "d", "a.b/c"},
        {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.extension, GetPathNameExtension(c.path)) << c.path;
        EXPECT_EQ(c.withoutExtension, DeletePathNameExtension(c.path)) << c.path;
    }
}

TEST(PathNameUtility, LastComponent)
{
    // "a/b/" has an empty last component with "a/b" as the rest. "/a" leaves "" as the rest, not
    // "/".
    const struct
    {
        const char* path;
        const char* last;
        const char* rest;
    } cases[] = {
        {"file", "file", ""}, {"a/b/c", "c", "a/b"}, {"a/b/", "", "a/b"}, {"/a", "a", ""}, {"", "", ""},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.last, GetLastPathNameComponent(c.path)) << c.path;
        EXPECT_EQ(c.rest, DeleteLastPathNameComponent(c.path)) << c.path;
    }
}

TEST(PathNameUtility, IsSamePathOrChildIgnoresCaseAndRespectsComponentBoundaries)
{
    // A prefix match counts only at a component boundary, so "AssetsX" is not under "Assets". A
    // trailing '/' on the base is accepted. An empty base holds every path, and a path shorter
    // than the base is never under it.
    const struct
    {
        const char* path;
        const char* base;
        bool expected;
    } cases[] = {
        {"Assets/Foo", "assets", true}, {"Assets", "ASSETS", true}, {"AssetsX", "Assets", false},
        {"AssetsX", "Assets/", false},  {"Assets/x", "Assets/", true}, {"x", "", true},
        {"As", "Assets", false},        {"", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsSamePathOrChild(c.path, c.base)) << c.path << " under " << c.base;
}

TEST(PathNameUtility, IgnoredFileNames)
{
    // "." and ".git" are hidden by their leading dot. cvs matches in any case but only as the
    // whole name. ".tmp" matches in any case as an ending, and '~' only as the last character.
    const struct
    {
        const char* name;
        bool ignored;
    } cases[] = {
        {"", true},          {".git", true},       {".", true},           {"CVS", true},       {"cvs", true},
        {"Cvs", true},       {"backup~", true},    {"a.TMP", true},       {"x.tmp", true},     {".tmp", true},
        {"tmp", false},      {"x.tmpl", false},    {"file.txt", false},   {"cvsroot", false},  {"a~b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ignored, IsIgnoredFileName(c.name)) << "'" << c.name << "'";
}

TEST(PathNameUtility, AbsolutePathsStartWithASlash)
{
    EXPECT_TRUE(IsAbsolutePath("/a"));
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));
    // The converter returns its input unchanged, drive letter and backslash included.
    EXPECT_EQ("C:/x\\y", ConvertToPlatformPath("C:/x\\y"));
}
