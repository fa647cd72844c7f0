/*
 * Tests of the file-system helpers: single and recursive directory creation, sorted folder
 * listings that skip ignored names, deletion of trees that leaves link targets alone, and the
 * in-use check based on flock locks. Touch creates a one-byte file for setting up each scene.
 */
#include "Runtime/Files/FileUtilities.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Files/File.h"
#include "Runtime/Files/Tests/TempFolder.h"
#include "Runtime/Testing/ConsoleCapture.h"

namespace
{
void Touch(const std::string& path)
{
    // An ASSERT in a void helper returns only from Touch, so the calling test goes on after a
    // failure here.
    ASSERT_TRUE(WriteBytesToFile("x", 1, path)) << path;
}
} // namespace

TEST(FileUtilities, CreateDirectoryAnswersForWhatIsThere)
{
    TempFolder folder;
    Touch(folder / "file");
    // CreateDirectory answers true when the directory is already there. It answers false when a
    // file holds the name or the parent is missing, because it makes one level only.
    EXPECT_TRUE(CreateDirectory(folder.Path())); // exists already
    EXPECT_FALSE(CreateDirectory(folder / "file"));
    EXPECT_TRUE(CreateDirectory(folder / "new"));
    EXPECT_TRUE(IsDirectoryCreated(folder / "new"));
    EXPECT_FALSE(IsFileCreated(folder / "new"));
    EXPECT_TRUE(IsFileCreated(folder / "file"));
    EXPECT_FALSE(IsDirectoryCreated(folder / "file"));
    EXPECT_FALSE(CreateDirectory(folder / "no/parent"));
}

TEST(FileUtilities, CreateDirectoryRecursiveMakesTheParentsFirst)
{
    TempFolder folder;
    EXPECT_TRUE(CreateDirectoryRecursive(folder / "a/b/c"));
    EXPECT_TRUE(IsDirectoryCreated(folder / "a/b/c"));
    // Repeating the recursive call on an existing tree answers true.
    EXPECT_TRUE(CreateDirectoryRecursive(folder / "a/b/c"));

    Touch(folder / "f");
    EXPECT_FALSE(CreateDirectoryRecursive(folder / "f"));
    // A file standing in for a parent makes the recursive call fail, and no directories are left
    // beneath it.
    EXPECT_FALSE(CreateDirectoryRecursive(folder / "f/x/y"));
    EXPECT_FALSE(IsDirectoryCreated(folder / "f/x"));

    // Relative paths grow from the base directory.
    SetBaseDirectory(folder.Path());
    EXPECT_TRUE(CreateDirectoryRecursive("rel/deep"));
    // "single" has no '/', so its parent is the base directory, which already exists.
    EXPECT_TRUE(CreateDirectoryRecursive("single")); // its parent is the base directory itself
    ClearBaseDirectory();
    EXPECT_TRUE(IsDirectoryCreated(folder / "rel/deep"));
    EXPECT_TRUE(IsDirectoryCreated(folder / "single"));
    // Without a base directory a bare name has no parent to grow from: nothing lands in the working directory.
    EXPECT_FALSE(CreateDirectoryRecursive("corvane-stray-folder"));
    EXPECT_FALSE(IsDirectoryCreated("corvane-stray-folder"));
}

TEST(FileUtilities, FolderContentsAreSortedAndSkipIgnoredNames)
{
    TempFolder folder;
    // ".hidden", "CVS", "old~" and "x.TMP" are skipped. "cvs2" and "a.tmpl" are kept, because only
    // the exact name cvs and a ".tmp" ending count.
    for (const char* name : {"b.txt", "A.txt", ".hidden", "CVS", "cvs2", "old~", "x.TMP", "a.tmpl"})
        Touch(folder / name);
    ASSERT_TRUE(CreateDirectory(folder / "sub"));
    std::set<std::string> contents = {"already-there"};
    EXPECT_TRUE(GetFolderContentsAtPath(folder.Path(), contents));
    // The listing adds full paths to what the set already holds and includes subfolders. The
    // std::set order puts "A.txt" before "a.tmpl".
    std::set<std::string> expected = {"already-there", folder / "A.txt", folder / "a.tmpl",
                                      folder / "b.txt", folder / "cvs2", folder / "sub"};
    EXPECT_EQ(expected, contents);

    std::set<std::string> untouched = {"x"};
    // A missing folder answers false and leaves the set untouched.
    EXPECT_FALSE(GetFolderContentsAtPath(folder / "missing", untouched));
    EXPECT_EQ(std::set<std::string>{"x"}, untouched);
}

TEST(FileUtilities, DeleteRemovesWholeTreesButNeverFollowsLinks)
{
    TempFolder folder;
    TempFolder outside;
    Touch(outside / "precious");
    ASSERT_TRUE(CreateDirectoryRecursive(folder / "tree/a/b"));
    Touch(folder / "tree/a/b/file");
    Touch(folder / "tree/.hidden");
    Touch(folder / "tree/CVS");
    // The link inside the tree points at another temporary folder. Deletion must remove the link
    // and leave "precious" in place.
    ASSERT_EQ(0, symlink(outside.Path().c_str(), (folder / "tree/link").c_str()));

    EXPECT_TRUE(DeleteFileOrDirectory(folder / "tree"));
    EXPECT_FALSE(IsDirectoryCreated(folder / "tree"));
    EXPECT_TRUE(IsFileCreated(outside / "precious"));

    Touch(folder / "single");
    EXPECT_TRUE(DeleteFileOrDirectory(folder / "single"));
    EXPECT_FALSE(IsFileCreated(folder / "single"));
    EXPECT_FALSE(DeleteFileOrDirectory(folder / "missing"));
}

TEST(FileUtilities, AFileIsInUseWhileSomeoneHoldsItsLock)
{
    TempFolder folder;
    ASSERT_TRUE(CreateDirectoryRecursive(folder / "cache/entry"));
    Touch(folder / "cache/entry/data");
    Touch(folder / "cache/other");
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder / "cache/entry/data"));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder / "cache"));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder / "missing"));

    // The test takes its own exclusive flock on the file. The helper's probe has to see that lock
    // through the file and through every folder above it.
    int holder = open((folder / "cache/entry/data").c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder / "cache/entry/data"));
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder / "cache")); // found below, in a sub-folder
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder / "cache/other"));
    // Closing the descriptor releases the flock, so the tree is free again.
    close(holder);
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder / "cache"));
    // A link back up the tree must not send the walk round in circles.
    ASSERT_EQ(0, symlink((folder / "cache").c_str(), (folder / "cache/entry/loop").c_str()));
    EXPECT_FALSE(IsFileOrDirectoryInUse(folder / "cache"));
    // The test's own probe lock was released: someone else can lock the file now.
    holder = open((folder / "cache/entry/data").c_str(), O_RDONLY);
    // LOCK_NB makes this fail at once, rather than hang, if the helper left its probe lock held.
    EXPECT_EQ(0, flock(holder, LOCK_EX | LOCK_NB));
    close(holder);
}

TEST(FileUtilities, AnUnreadableFileCountsAsInUseAndIsReported)
{
    // The superuser can open a mode-0 file, so the case cannot be set up.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop the superuser";
    TempFolder folder;
    Touch(folder / "locked");
    // A file that cannot be opened counts as in use, and the open failure is logged once.
    ASSERT_EQ(0, chmod((folder / "locked").c_str(), 0));
    ConsoleCapture log;
    EXPECT_TRUE(IsFileOrDirectoryInUse(folder / "locked"));
    EXPECT_EQ(1, ConsoleCapture::Count("Failed to open file at path: " + (folder / "locked")));
}
