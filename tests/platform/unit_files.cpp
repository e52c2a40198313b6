// Files: atomic writes that keep the old file on failure, reading bytes and lines, folders.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>

#include "platform/Files.h"
#include "support/OrdinaryUser.h"

namespace {

using namespace platform;

class FilesTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    std::string path(const std::string& name) const { return tmp.path().toStdString() + "/" + name; }
    static std::string read(const std::string& p) {
        std::string s;
        EXPECT_TRUE(ReadFileBytes(p, s));
        return s;
    }
};

TEST_F(FilesTest, WritesAndReadsBytesUnchanged) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += char(i);
    std::string err;
    ASSERT_TRUE(WriteFileAtomic(path("b.bin"), bytes, &err)) << err;
    EXPECT_EQ(read(path("b.bin")), bytes);
    ASSERT_TRUE(WriteFileAtomic(path("b.bin"), "new"));
    EXPECT_EQ(read(path("b.bin")), "new");
    // No temporary files are left behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
    const std::string target = path("prefs");
    ASSERT_TRUE(WriteFileAtomic(target, "old contents"));

    // The disk refuses more than a few bytes (a full disk, a quota).
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    std::string err;
    const bool ok = WriteFileAtomic(target, std::string(100000, 'n'), &err);
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(read(target), "old contents");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files).size(), 1);
}

// Tries the write as an ordinary user; the superuser would write into a read-only folder.
std::string writeAsUser(const std::string& target, const std::string& bytes) {
    return testsupport::AsOrdinaryUser([&] {
        std::string err;
        if (WriteFileAtomic(target, bytes, &err)) return std::string("written");
        return err.empty() ? std::string("failed without a reason") : std::string("failed with a reason");
    });
}

TEST_F(FilesTest, ReadOnlyFolderKeepsTheOldFile) {
    chmod(tmp.path().toLocal8Bit().constData(), 0755);
    const std::string folder = path("ro");
    ASSERT_TRUE(CreateFolders(folder));
    const std::string target = folder + "/cfg";
    ASSERT_TRUE(WriteFileAtomic(target, "old"));
    chmod(target.c_str(), 0666);

    chmod(folder.c_str(), 0777);
    EXPECT_EQ(writeAsUser(target, "new"), "written");  // the same user may write where allowed
    EXPECT_EQ(read(target), "new");

    chmod(folder.c_str(), 0555);
    EXPECT_EQ(writeAsUser(target, "newer"), "failed with a reason");
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 1);
}

TEST_F(FilesTest, MissingFolderOrFileFailsWithAReason) {
    std::string err;
    EXPECT_FALSE(WriteFileAtomic(path("no/such/folder/x"), "x", &err));
    EXPECT_FALSE(err.empty());
    std::string bytes = "stale";
    err.clear();
    EXPECT_FALSE(ReadFileBytes(path("missing"), bytes, &err));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(ReadFileBytes(tmp.path().toStdString(), bytes, &err));  // a folder
}

TEST_F(FilesTest, LinesWithAnyLineEnding) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\xEF\xBB\xBFkey\r\nvalue\r\n", {"key", "value"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileAtomic(path("l.txt"), c.text));
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadLines(path("l.txt"), lines));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
    ASSERT_TRUE(WriteLinesAtomic(path("w.txt"), {"x", "y"}, "\r\n"));
    EXPECT_EQ(read(path("w.txt")), "x\r\ny\r\n");
}

TEST_F(FilesTest, FoldersAndDeleting) {
    const std::string deep = path("a/b/c");
    EXPECT_FALSE(FolderExists(deep));
    EXPECT_TRUE(CreateFolders(deep));
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_FALSE(FileExists(deep));
    const std::string f = deep + "/f";
    ASSERT_TRUE(WriteFileAtomic(f, "x"));
    EXPECT_TRUE(FileExists(f));
    EXPECT_TRUE(DeleteFile(f));
    EXPECT_FALSE(FileExists(f));
    EXPECT_TRUE(DeleteFile(f));  // already gone
}

TEST(StandardFolders, AreInTheUsersFoldersAndEndWithASlash) {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    const std::string prefs = PreferencesFolder();
    const std::string data = AppDataFolder();
    ASSERT_FALSE(prefs.empty());
    EXPECT_EQ(prefs.back(), '/');
    EXPECT_EQ(data.back(), '/');
    EXPECT_TRUE(FolderExists(prefs));
    EXPECT_TRUE(FolderExists(data));
    if (home) {
        EXPECT_EQ(prefs.rfind(home, 0), 0u) << prefs;
    }
}

}  // namespace
