/*
 * Checks whole-file reading, atomic replacement, line output, deferred syncing and the path and
 * line helpers. Tests that write do so in a TTempDir of their own, so none depends on files left
 * by another. Written content is read back through ReadFileBytes, while names, modes and leftover
 * files are checked directly with the file system. Failed reads return false; failed writes and
 * flushes throw EInOutError.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "TestSupport.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"

TEST(Files, JapaneseNamesReachTheFileSystemAsUtf8) {
    TTempDir tmp;
    std::string dir = tmp.Dir() + "指数/";
    ASSERT_TRUE(ForceDirectories(dir));
    WriteFileAtomic(dir + "ﾃｽﾄ.txt", "x");
    // Looks the name up independently of the file functions: reading back alone would also pass if
    // writing and reading shared the same wrong name.
    EXPECT_TRUE(std::filesystem::exists(tmp.Path() / u8"指数" / u8"ﾃｽﾄ.txt"));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(dir + "ﾃｽﾄ.txt", bytes));
    EXPECT_EQ(bytes, "x");
    EXPECT_FALSE(ReadFileBytes(dir + "none", bytes));
}

TEST(Files, ReadsEveryByteWhateverTheStringHeldAndWhateverSizeTheSystemTells) {
    TTempDir tmp;
    std::string bytes(100000, 'x');  // a longer earlier file's bytes must not remain
    WriteFileAtomic(tmp.Dir() + "empty", "");
    ASSERT_TRUE(ReadFileBytes(tmp.Dir() + "empty", bytes));
    EXPECT_EQ(bytes, "");
    const std::string big(70000, 'y');
    // The single z at the end shows up a lost or repeated tail.
    WriteFileAtomic(tmp.Dir() + "big", big + "z");
    ASSERT_TRUE(ReadFileBytes(tmp.Dir() + "big", bytes));
    EXPECT_EQ(bytes, big + "z");
    // A system file says size 0 and runs past the first room.
    std::ifstream in("/proc/self/maps");
    std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.clear();
    ASSERT_TRUE(ReadFileBytes("/proc/self/maps", bytes));
    // The map can change between the two reads as memory is allocated, so only the first 4096
    // bytes are compared, and both must reach that far.
    ASSERT_GT(maps.size(), 4096u);
    EXPECT_EQ(bytes.substr(0, 4096), maps.substr(0, 4096));
    // A folder cannot be read as a file, and the failure also empties the string, so no earlier
    // content is left in it.
    EXPECT_FALSE(ReadFileBytes(tmp.Dir(), bytes));
    EXPECT_EQ(bytes, "");
}

TEST(Files, AtomicWriteReplacesWholeAndKeepsMode) {
    TTempDir tmp;
    std::string f = tmp.Dir() + "a.ini";
    WriteFileAtomic(f, "old");
    ::chmod(ToPath(f).c_str(), 0600);
    // The length 9 is given because the embedded zero byte would otherwise end the text after
    // "new".
    WriteFileAtomic(f, std::string("new\0bytes", 9));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(f, bytes));
    EXPECT_EQ(bytes, std::string("new\0bytes", 9));
    struct stat st {};
    ::stat(ToPath(f).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);  // no temporary left
    // A missing folder is an error here; it is not created.
    EXPECT_THROW(WriteFileAtomic(tmp.Dir() + "missing/x", "y"), EInOutError);
}

TEST(Files, LinesWrittenAreTheJoinedLines) {
    TTempDir tmp;
    // More lines than one call to the system takes, empty ones among them.
    std::vector<std::string> lines;
    for (int i = 0; i < 1500; ++i) lines.push_back(std::string(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26)));
    for (const auto& written : {std::vector<std::string>{}, lines}) {
        WriteLinesAtomic(tmp.Dir() + "lines", written);
        std::string bytes;
        ASSERT_TRUE(ReadFileBytes(tmp.Dir() + "lines", bytes));
        EXPECT_EQ(bytes, JoinLinesCrLf(written));
    }
}

TEST(Files, DeferredSyncWritesWholeFilesAndItsFlushFailsForAFileItCannotSync) {
    TTempDir tmp;
    TDeferredFileSync sync;
    // Made by the series, in folders it makes too.
    const std::string created = tmp.Dir() + "O1/2024/0526.DAT";
    // Adopt is called before the file or its folders exist; the file written earlier below is
    // never adopted.
    sync.Adopt(created);
    ASSERT_TRUE(ForceDirectories(ExtractFilePath(created)));
    sync.WriteLines(created, {"a"});
    // The second write replaces the first, it does not append.
    sync.WriteLines(created, {"a", "b"});
    // There before the series: written as any atomic write, mode kept.
    const std::string earlier = tmp.Dir() + "WF.DAT";
    WriteFileAtomic(earlier, "old");
    ::chmod(ToPath(earlier).c_str(), 0600);
    sync.WriteLines(earlier, {"new"});
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(created, bytes));
    EXPECT_EQ(bytes, "a\r\nb\r\n");
    ASSERT_TRUE(ReadFileBytes(earlier, bytes));
    EXPECT_EQ(bytes, "new\r\n");
    struct stat st {};
    ::stat(ToPath(earlier).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NO_THROW(sync.Flush());
    // A file it created and can no longer find cannot be on disk.
    std::filesystem::remove_all(tmp.Path() / "O1");
    // The file was already flushed once without error, yet this flush still looks for it.
    EXPECT_THROW(sync.Flush(), EInOutError);
}

TEST(Files, NamesAndLines) {
    EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
    // A dot in a folder name does not start an extension.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/b/c.sim", ".bak"), "/a/b/c.bak");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A line end closes its line and opens no further one, so this gives two lines, and joining
    // them restores the same text.
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(JoinLinesCrLf({"a", ""}), "a\r\n\r\n");
}
