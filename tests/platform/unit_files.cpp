// Files: atomic writes that keep the old file on failure, reading bytes and lines, folders.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>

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
    ASSERT_TRUE(WriteFileAtomic(path("b.bin"), bytes, AtLink::Follow, &err)) << err;
    EXPECT_EQ(read(path("b.bin")), bytes);
    ASSERT_TRUE(WriteFileAtomic(path("b.bin"), "new", AtLink::Follow));
    EXPECT_EQ(read(path("b.bin")), "new");
    // No temporary files are left behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
    const std::string target = path("prefs");
    ASSERT_TRUE(WriteFileAtomic(target, "old contents", AtLink::Follow));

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
    const bool ok = WriteFileAtomic(target, std::string(100000, 'n'), AtLink::Follow, &err);
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(read(target), "old contents");
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Tries the write as an ordinary user; the superuser would write into a read-only folder.
std::string writeAsUser(const std::string& target, const std::string& bytes) {
    return testsupport::AsOrdinaryUser([&] {
        std::string err;
        if (WriteFileAtomic(target, bytes, AtLink::Follow, &err)) return std::string("written");
        return err.empty() ? std::string("failed without a reason") : std::string("failed with a reason");
    });
}

TEST_F(FilesTest, ReadOnlyFolderKeepsTheOldFile) {
    chmod(tmp.path().toLocal8Bit().constData(), 0755);
    const std::string folder = path("ro");
    ASSERT_TRUE(CreateFolders(folder));
    const std::string target = folder + "/cfg";
    ASSERT_TRUE(WriteFileAtomic(target, "old", AtLink::Follow));
    chmod(target.c_str(), 0666);

    chmod(folder.c_str(), 0777);
    EXPECT_EQ(writeAsUser(target, "new"), "written");  // the same user may write where allowed
    EXPECT_EQ(read(target), "new");

    chmod(folder.c_str(), 0555);
    EXPECT_EQ(writeAsUser(target, "newer"), "failed with a reason");
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(FilesTest, MissingFolderOrFileFailsWithAReason) {
    std::string err;
    EXPECT_FALSE(WriteFileAtomic(path("no/such/folder/x"), "x", AtLink::Follow, &err));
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
        ASSERT_TRUE(WriteFileAtomic(path("l.txt"), c.text, AtLink::Follow));
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadLines(path("l.txt"), lines));
        EXPECT_EQ(lines, c.lines) << c.text;
    }
}

mode_t ModeOf(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
}

// A link planted in a folder the program fills: the link is replaced, what it points to is
// untouched.
TEST_F(FilesTest, ALinkInTheProgramsFolderIsReplacedNotWrittenThrough) {
    QTemporaryDir elsewhere;
    const std::string outside = elsewhere.path().toStdString() + "/victim";
    ASSERT_TRUE(WriteFileAtomic(outside, "precious", AtLink::Follow));
    chmod(outside.c_str(), 0644);
    const std::string target = path("prefs");
    ASSERT_EQ(symlink(outside.c_str(), target.c_str()), 0);

    std::string err;
    ASSERT_TRUE(WriteFileAtomic(target, "new", AtLink::Replace, &err, 0600)) << err;
    EXPECT_EQ(read(outside), "precious");
    EXPECT_EQ(ModeOf(outside) & 0777, 0644u);
    EXPECT_TRUE(S_ISREG(ModeOf(target)));
    EXPECT_EQ(ModeOf(target) & 0777, 0600u);  // a new file: not the mode of the link's target
    EXPECT_EQ(read(target), "new");

    // A dangling link: nothing is created where it points.
    const std::string dangling = path("dangling");
    const std::string nowhere = elsewhere.path().toStdString() + "/created";
    ASSERT_EQ(symlink(nowhere.c_str(), dangling.c_str()), 0);
    ASSERT_TRUE(WriteFileAtomic(dangling, "x", AtLink::Replace, &err)) << err;
    EXPECT_FALSE(FileExists(nowhere));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"victim"});
}

std::string LinkText(const std::string& p) {
    char buf[4096];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    return n < 0 ? std::string("(no link)") : std::string(buf, size_t(n));
}

QStringList NamesIn(const std::string& folder) {
    return QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A user's file kept as a link elsewhere (a dotfile manager's repository): the link stays as it
// was, and the file it names, in its own folder, holds the new bytes and keeps its mode.
TEST_F(FilesTest, AUsersLinkStaysALinkAndTheFileItNamesTakesTheBytes) {
    const mode_t was = umask(022);
    const std::string home = path("home"), repo = path("repo"), more = path("more");
    for (const auto& f : {home, repo, more}) ASSERT_TRUE(CreateFolders(f));
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // where, what it holds; the first is written
        std::string file;                                        // the file the chain names
        int existing;                                            // its mode before; -1: not there
        unsigned expectedMode;
    } cases[] = {
        {"to another folder", {{home + "/abs", repo + "/abs"}}, repo + "/abs", 0640, 0640},
        {"relative to its own folder", {{home + "/rel", "../repo/rel"}}, repo + "/rel", 0644, 0644},
        {"a chain of two",
         {{home + "/chain", more + "/middle"}, {more + "/middle", "../repo/chain"}},
         repo + "/chain",
         0600,
         0600},
        {"naming nothing yet", {{home + "/dangling", "../repo/new"}}, repo + "/new", -1, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing >= 0) {
            ASSERT_TRUE(WriteFileAtomic(c.file, "old", AtLink::Replace));
            ASSERT_EQ(chmod(c.file.c_str(), mode_t(c.existing)), 0);
        }
        for (const auto& [where, to] : c.links) ASSERT_EQ(symlink(to.c_str(), where.c_str()), 0) << where;
        const QStringList homeBefore = NamesIn(home);

        std::string err;
        ASSERT_TRUE(WriteFileAtomic(c.links.front().first, "new", AtLink::Follow, &err, 0600)) << err;
        for (const auto& [where, to] : c.links) {
            EXPECT_TRUE(S_ISLNK(ModeOf(where))) << where;
            EXPECT_EQ(LinkText(where), to);
        }
        EXPECT_TRUE(S_ISREG(ModeOf(c.file)));
        EXPECT_EQ(ModeOf(c.file) & 0777, c.expectedMode);
        EXPECT_EQ(read(c.file), "new");
        // The temporary file was made and renamed in the named file's folder: nothing is left.
        EXPECT_EQ(NamesIn(home), homeBefore);
        EXPECT_EQ(NamesIn(repo).filter(".tmp"), QStringList());
        EXPECT_TRUE(CanWriteFile(c.links.front().first, AtLink::Follow, &err)) << err;
    }
    umask(was);
}

// Links that lead round in a circle name no file: refused with the reason, nothing made.
TEST_F(FilesTest, ALoopOfLinksIsRefusedWithAReason) {
    ASSERT_EQ(symlink("b", path("a").c_str()), 0);
    ASSERT_EQ(symlink("a", path("b").c_str()), 0);
    ASSERT_EQ(symlink("self", path("self").c_str()), 0);
    for (const char* name : {"a", "self"}) {
        SCOPED_TRACE(name);
        std::string err;
        EXPECT_FALSE(WriteFileAtomic(path(name), "x", AtLink::Follow, &err));
        EXPECT_EQ(err, "Its symbolic links form a loop or a chain longer than 40.");
        err.clear();
        EXPECT_FALSE(CanWriteFile(path(name), AtLink::Follow, &err));
        EXPECT_FALSE(err.empty());
    }
    EXPECT_EQ(LinkText(path("a")), "b");
    EXPECT_EQ(LinkText(path("self")), "self");
    EXPECT_EQ(NamesIn(tmp.path().toStdString()), (QStringList{"a", "b", "self"}));
}

// A file its user may not write (their own protection or an administrator's) is refused and
// left byte for byte, a link's target judged by its own mode. Run in this process (as root too,
// where the permission bits are read as for an ordinary user) and as an ordinary user.
TEST_F(FilesTest, AWriteProtectedFileIsRefusedAndLeftAsItIs) {
    chmod(tmp.path().toLocal8Bit().constData(), 0777);
    const std::string mine = path("mine"), behind = path("behind"), link = path("link"), open = path("open");
    const std::string old = "old \x01\xFF bytes";
    for (const auto& f : {mine, behind, open}) ASSERT_TRUE(WriteFileAtomic(f, old, AtLink::Replace));
    ASSERT_EQ(chmod(mine.c_str(), 0444), 0);
    ASSERT_EQ(chmod(behind.c_str(), 0555), 0);
    ASSERT_EQ(symlink("behind", link.c_str()), 0);
    ASSERT_EQ(chmod(open.c_str(), 0666), 0);

    auto attempt = [&](const std::string& target, AtLink atLink) {
        std::string err, checked;
        const bool written = WriteFileAtomic(target, "new", atLink, &err);
        const bool allowed = CanWriteFile(target, atLink, &checked);
        return std::string(written ? "written" : "refused: " + err) + (allowed ? "" : " / " + checked);
    };
    const std::string refused = "refused: It is write-protected. / It is write-protected.";
    EXPECT_EQ(attempt(mine, AtLink::Follow), refused);
    EXPECT_EQ(attempt(mine, AtLink::Replace), refused);
    EXPECT_EQ(attempt(link, AtLink::Follow), refused);
    EXPECT_EQ(testsupport::AsOrdinaryUser([&] { return attempt(mine, AtLink::Follow); }), refused);
    EXPECT_EQ(testsupport::AsOrdinaryUser([&] { return attempt(link, AtLink::Follow); }), refused);
    EXPECT_EQ(read(mine), old);
    EXPECT_EQ(read(behind), old);
    EXPECT_EQ(ModeOf(mine) & 0777, 0444u);
    EXPECT_EQ(ModeOf(behind) & 0777, 0555u);
    EXPECT_EQ(LinkText(link), "behind");
    // Who may write writes: the same check lets a writable file through.
    EXPECT_EQ(testsupport::AsOrdinaryUser([&] { return attempt(open, AtLink::Follow); }), "written");
    EXPECT_EQ(read(open), "new");
    EXPECT_EQ(NamesIn(tmp.path().toStdString()), (QStringList{"behind", "link", "mine", "open"}));
}

// Run as root with a user's home: a file of another user is left as it is, whatever its mode
// (root would pass the check of any, and the file it put in place would be root's), and the
// refusal names the owner; root's own files are still written as their modes allow.
TEST_F(FilesTest, AsRootAFileOfAnotherUserIsRefusedWithItsOwnerAndLeftAsItIs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t named = nobody->pw_uid;
    const gid_t group = nobody->pw_gid;
    uid_t unnamed = 4242;
    while (::getpwuid(unnamed)) ++unnamed;
    const std::string old = "old \x01\xFF bytes";
    const struct {
        const char* name;
        uid_t owner;
        unsigned mode;
        AtLink atLink;
        bool throughLink;
        std::string expected;
    } cases[] = {
        {"0600 of nobody", named, 0600, AtLink::Follow, false, "It belongs to another user (nobody)."},
        {"0644 of nobody", named, 0644, AtLink::Follow, false, "It belongs to another user (nobody)."},
        {"0664 of nobody", named, 0664, AtLink::Follow, false, "It belongs to another user (nobody)."},
        {"0666 of nobody", named, 0666, AtLink::Follow, false, "It belongs to another user (nobody)."},
        {"0444 of nobody", named, 0444, AtLink::Follow, false, "It belongs to another user (nobody)."},
        {"0666 of nobody in a program folder", named, 0666, AtLink::Replace, false,
         "It belongs to another user (nobody)."},
        {"0666 of nobody through a link", named, 0666, AtLink::Follow, true,
         "It belongs to another user (nobody)."},
        {"0666 of a user without a name", unnamed, 0666, AtLink::Follow, false,
         "It belongs to another user (user ID " + std::to_string(unnamed) + ")."},
        {"root's own 0644", 0, 0644, AtLink::Follow, false, ""},
        {"root's own 0444", 0, 0444, AtLink::Follow, false, "It is write-protected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string dir = folder.path().toStdString();
        const std::string file = dir + "/config", link = dir + "/link";
        ASSERT_TRUE(WriteFileAtomic(file, old, AtLink::Replace));
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner ? group : 0), 0);
        ASSERT_EQ(::chmod(file.c_str(), mode_t(c.mode)), 0);
        if (c.throughLink) {
            ASSERT_EQ(::symlink("config", link.c_str()), 0);
        }
        const std::string target = c.throughLink ? link : file;

        std::string checked, err;
        const bool allowed = CanWriteFile(target, c.atLink, &checked);
        const bool written = WriteFileAtomic(target, "new", c.atLink, &err);
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        if (c.expected.empty()) {
            EXPECT_TRUE(allowed) << checked;
            EXPECT_TRUE(written) << err;
            EXPECT_EQ(read(file), "new");
        } else {
            EXPECT_FALSE(allowed);
            EXPECT_EQ(checked, c.expected);
            EXPECT_FALSE(written);
            EXPECT_EQ(err, c.expected);
            EXPECT_EQ(read(file), old);
        }
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.owner ? group : 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(NamesIn(dir), c.throughLink ? (QStringList{"config", "link"}) : (QStringList{"config"}));
    }
}

TEST_F(FilesTest, ANewFileGetsItsModeAndAnExistingFileKeepsIts) {
    const mode_t was = umask(022);
    const struct {
        const char* name;
        int existing;  // -1: no file before
        unsigned newMode;
        unsigned expected;
    } cases[] = {
        {"new private", -1, 0600, 0600}, {"new ordinary", -1, 0666, 0644},  // less the umask
        {"kept 0640", 0640, 0600, 0640}, {"kept 0644", 0644, 0600, 0644},  {"kept 0664", 0664, 0600, 0664},
    };
    for (const auto& c : cases) {
        const std::string target = path(c.name);
        if (c.existing >= 0) {
            ASSERT_TRUE(WriteFileAtomic(target, "old", AtLink::Follow));
            ASSERT_EQ(chmod(target.c_str(), mode_t(c.existing)), 0);
        }
        std::string err;
        ASSERT_TRUE(WriteFileAtomic(target, "new", AtLink::Follow, &err, c.newMode)) << c.name << ": " << err;
        EXPECT_EQ(ModeOf(target) & 0777, c.expected) << c.name;
        EXPECT_EQ(read(target), "new") << c.name;
    }
    umask(was);
}

// A folder, a pipe or a device at the target is not replaced.
TEST_F(FilesTest, WhatIsNoRegularFileAtTheTargetIsRefused) {
    const std::string folder = path("folder");
    ASSERT_TRUE(CreateFolders(folder));
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& target : {folder, fifo}) {
        std::string err;
        EXPECT_FALSE(WriteFileAtomic(target, "x", AtLink::Follow, &err)) << target;
        EXPECT_FALSE(err.empty()) << target;
    }
    EXPECT_TRUE(FolderExists(folder));
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);  // the pipe
}

// Only a regular file is read, and never more than the limit and one byte.
TEST_F(FilesTest, ReadsAreBoundedAndRefuseWhatIsNoRegularFile) {
    ASSERT_TRUE(WriteFileAtomic(path("eight"), "12345678", AtLink::Follow));
    ASSERT_EQ(symlink(path("eight").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);  // no writer: opening it would wait
    const struct {
        std::string path;
        size_t limit;
        ReadResult result;
        const char* contents;
    } cases[] = {
        {path("eight"), 8, ReadResult::Read, "12345678"},
        {path("eight"), 7, ReadResult::TooLarge, ""},
        {path("link"), 8, ReadResult::Read, "12345678"},
        {path("missing"), 8, ReadResult::Missing, ""},
        {tmp.path().toStdString(), 8, ReadResult::NotAFile, ""},
        {path("fifo"), 8, ReadResult::NotAFile, ""},
        {"/dev/zero", kDefaultReadLimit, ReadResult::NotAFile, ""},
        // Its size says 0 but it holds more: the limit holds all the same.
        {"/proc/self/status", 16, ReadResult::TooLarge, ""},
    };
    for (const auto& c : cases) {
        std::string bytes = "stale", err;
        EXPECT_EQ(ReadFileBounded(c.path, c.limit, bytes, &err), c.result) << c.path;
        EXPECT_EQ(bytes, c.contents) << c.path;
        EXPECT_EQ(err.empty(), c.result == ReadResult::Read) << c.path << ": " << err;
    }
    std::string bytes, err;
    EXPECT_EQ(ReadFileBounded(path("eight"), 7, bytes, &err), ReadResult::TooLarge);
    EXPECT_EQ(err, "It is larger than 7 bytes.");
    EXPECT_EQ(ReadFileBounded("/dev/zero", 7, bytes, &err), ReadResult::NotAFile);
    EXPECT_EQ(err, "It is not a regular file.");
    EXPECT_EQ(ReadFileBounded("/proc/self/status", kDefaultReadLimit, bytes, &err), ReadResult::Read) << err;
    EXPECT_NE(bytes.find("Name:"), std::string::npos);
    EXPECT_EQ(SizeText(size_t(1) << 20), "1 MiB");
    EXPECT_EQ(SizeText(64 * 1024), "64 KiB");
}

TEST_F(FilesTest, FoldersAndDeleting) {
    const std::string deep = path("a/b/c");
    EXPECT_FALSE(FolderExists(deep));
    EXPECT_TRUE(CreateFolders(deep));
    EXPECT_TRUE(FolderExists(deep));
    EXPECT_FALSE(FileExists(deep));
    const std::string f = deep + "/f";
    ASSERT_TRUE(WriteFileAtomic(f, "x", AtLink::Follow));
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
