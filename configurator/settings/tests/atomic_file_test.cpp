/*
 * Tests WriteFileAtomically and FileReplacements in a temporary folder. They check that the exact
 * bytes land, that permissions survive a replacement, and that a symbolic link is written through,
 * not replaced. They also check that each failing case returns false and leaves the folder as it
 * was. folder.Names() is compared after each write to show that no temporary file is left beside
 * the target. FileReplacements is checked to write beside its targets, rename only on Commit, and
 * discard everything when Commit is not called.
 */
#include "settings/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "settings/testing/temp_folder.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(WriteFileAtomically, CreatesANewFileWithExactlyTheBytes) {
    TempFolder folder;
    // The length is given, so the embedded zero byte is kept. The CR LF and the zero would show up
    // if the write translated line ends or stopped at a zero.
    const std::string bytes("a\r\nb\0c", 6);
    ASSERT_TRUE(WriteFileAtomically(folder / "new.s19", bytes));
    EXPECT_EQ(ReadBytes(folder / "new.s19"), bytes);
    // Only the target remains, with no temporary name beside it.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"new.s19"});
}

TEST(WriteFileAtomically, ReplacesAnExistingFileAndKeepsItsPermissions) {
    TempFolder folder;
    // The old contents are longer than "new", so a write that reused the file without truncating
    // it would leave a tail.
    WriteBytes(folder / "site.ini", "old contents that are longer");
    // A distinct mode, so that the check can tell the permissions were carried over to the
    // replacement.
    fs::permissions(folder / "site.ini",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(WriteFileAtomically(folder / "site.ini", "new"));
    EXPECT_EQ(ReadBytes(folder / "site.ini"), "new");
    EXPECT_EQ(fs::status(folder / "site.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"site.ini"});
}

TEST(WriteFileAtomically, WritesThroughASymbolicLink) {
    TempFolder folder;
    WriteBytes(folder / "real.ini", "old");
    // The link target is relative to the folder.
    fs::create_symlink("real.ini", folder / "link.ini");
    ASSERT_TRUE(WriteFileAtomically(folder / "link.ini", "new"));
    // The link must still be a link: renaming the new file over the link's own path would turn it
    // into a plain file.
    EXPECT_TRUE(fs::is_symlink(folder / "link.ini"));
    EXPECT_EQ(ReadBytes(folder / "real.ini"), "new");
}

TEST(WriteFileAtomically, FailsInAMissingFolderAndCreatesNothing) {
    TempFolder folder;
    // The parent folder is missing, so no temporary can be made; the folder stays empty.
    EXPECT_FALSE(WriteFileAtomically(folder / "missing" / "out.s19", "x"));
    EXPECT_TRUE(folder.Names().empty());
}

TEST(WriteFileAtomically, FailsOnAFolderAndLeavesItAlone) {
    TempFolder folder;
    // A directory sits at the target path. The test checks that its contents are untouched and
    // that nothing is added beside it.
    fs::create_directory(folder / "out.s19");
    WriteBytes(folder / "out.s19" / "inside", "kept");
    EXPECT_FALSE(WriteFileAtomically(folder / "out.s19", "x"));
    EXPECT_EQ(ReadBytes(folder / "out.s19" / "inside"), "kept");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"out.s19"});
}

TEST(WriteFileAtomically, FailsWithoutWritePermissionAndTouchesNothing) {
    // Root passes permission checks, so these failures would not happen.
    if (testing::RunsAsRoot()) {
        GTEST_SKIP() << "permission bits do not stop root";
    }
    TempFolder folder;
    WriteBytes(folder / "readonly.s19", "old");
    // A read-only file: the write must fail and the old bytes stay.
    fs::permissions(folder / "readonly.s19", fs::perms::owner_read);
    EXPECT_FALSE(WriteFileAtomically(folder / "readonly.s19", "new"));
    EXPECT_EQ(ReadBytes(folder / "readonly.s19"), "old");

    fs::create_directory(folder / "locked");
    // Read and exec but no write on the folder, so no temporary file can be created in it.
    fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(WriteFileAtomically(folder / "locked" / "out.s19", "new"));
    EXPECT_TRUE(fs::is_empty(folder / "locked"));
}

TEST(WriteFileAtomically, RefusesAnEmptyPath) {
    // An empty path gives false.
    EXPECT_FALSE(WriteFileAtomically(fs::path(), "x"));
}

TEST(FileReplacements, RenamesTheNewFilesOnlyWhenAllAreWrittenAndKeepsPermissions) {
    TempFolder folder;
    fs::create_directory(folder / "sub");
    WriteBytes(folder / "a.s19", "old a");
    fs::permissions(folder / "a.s19", fs::perms::owner_read | fs::perms::owner_write);
    {
        // The block ends the FileReplacements' life right after Commit, so the checks below see
        // the state after destruction.
        FileReplacements files;
        ASSERT_TRUE(files.Add(folder / "a.s19", "new a"));
        ASSERT_TRUE(files.Add(folder / "sub" / "b.ini", "new b"));
        // Written beside their targets, but no target is touched before the commit.
        EXPECT_EQ(ReadBytes(folder / "a.s19"), "old a");
        // Three names: a.s19, sub and the temporary beside a.s19. The temporary for b.ini is
        // inside sub.
        EXPECT_EQ(folder.Names().size(), 3u);
        // Commit returns how many targets it renamed into place.
        EXPECT_EQ(files.Commit(), 2u);
    }
    EXPECT_EQ(ReadBytes(folder / "a.s19"), "new a");
    EXPECT_EQ(fs::status(folder / "a.s19").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadBytes(folder / "sub" / "b.ini"), "new b");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.s19", "sub"}));
    // sub holds only b.ini, so its temporary was renamed into place, not copied.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1);
}

TEST(FileReplacements, LeavesEveryTargetAsItWasWhenOneCannotBeWrittenOrNoCommitCame) {
    TempFolder folder;
    WriteBytes(folder / "a.s19", "old a");
    fs::create_directory(folder / "b.s19");
    {
        FileReplacements files;
        ASSERT_TRUE(files.Add(folder / "a.s19", "new a"));
        // A directory target and a missing folder each make Add return false. Count reflects only
        // the one Add that succeeded.
        EXPECT_FALSE(files.Add(folder / "b.s19", "new b"));
        EXPECT_FALSE(files.Add(folder / "missing" / "c.s19", "new c"));
        EXPECT_EQ(files.Count(), 1u);
    }
    EXPECT_EQ(ReadBytes(folder / "a.s19"), "old a");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.s19", "b.s19"}));
    EXPECT_TRUE(fs::is_empty(folder / "b.s19"));
}

}  // namespace
}  // namespace quillon
