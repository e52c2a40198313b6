// The preferences store: loading, case-blind lookup, number and Boolean reading, appending,
// writing, and files that are damaged or hold line breaks.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "app/EasyPrefs.h"

namespace {

// The store's path and lists are shared by all tests in the process, so each test starts from a
// removed file and reset lists.
class EasyPrefsTest : public ::testing::Test {
protected:
    // The order matters: the path is known only after InitPrefFile, and that call may load a
    // leftover file, so the removal and the second reset come after it.
    void SetUp() override {
        Reset();
        EasyPrefs::InitPrefFile(kName);  // binds the path; the file may be left from a test before
        path_ = EasyPrefs::prefFile;
        ASSERT_FALSE(path_.empty());
        QFile::remove(QString::fromStdString(path_));
        Reset();
    }
    // If a test left a link at this path, the link itself is removed and not the file it names.
    void TearDown() override { QFile::remove(QString::fromStdString(path_)); }

    // Slot 0 is an empty placeholder in both lists, so a store without preferences has size 1. A
    // name and its item share one index, so both lists must be reset together.
    static void Reset() {
        EasyPrefs::prefNames.assign(1, std::string());
        EasyPrefs::prefItems.assign(1, std::string());
    }

    // Writes raw bytes as the file and loads it into fresh lists.
    void Load(const std::string& bytes) {
        WriteRaw(bytes);
        Reset();
        EasyPrefs::InitPrefFile(kName);
    }
    void WriteRaw(const std::string& bytes) {
        QFile f(QString::fromStdString(path_));
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is closed when f goes out of scope, so the bytes are on hand for the load that
        // follows.
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    // lstat describes the entry at the path without following a link. A missing entry gives 0,
    // which matches neither a file type nor a mode the tests expect.
    mode_t Mode() const {
        struct stat st {};
        return ::lstat(path_.c_str(), &st) == 0 ? st.st_mode : 0;
    }
    std::string ReadRaw() const {
        QFile f(QString::fromStdString(path_));
        // The marker tells a file that can't be opened from an empty one, which gives "".
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        const QByteArray b = f.readAll();
        return std::string(b.constData(), static_cast<size_t>(b.size()));
    }
    // Writes the lists and loads the file again into fresh lists.
    void SaveAndReload() {
        // The lists are emptied between writing and loading, so what a test finds afterwards can
        // only come from the file.
        ASSERT_TRUE(EasyPrefs::WritePrefsFile());
        Reset();
        EasyPrefs::InitPrefFile(kName);
    }

    static constexpr const char* kName = "Q7ZovuPrefsTest";
    std::string path_;
};

TEST_F(EasyPrefsTest, MissingFileIsCreatedEmptyAndEveryGetGivesItsDefault) {
    // SetUp removed the file after binding the path, so this call meets a missing one and has to
    // create it.
    EasyPrefs::InitPrefFile(kName);
    EXPECT_EQ(ReadRaw(), "");
    EXPECT_EQ(EasyPrefs::prefNames.size(), 1u);
    EXPECT_EQ(EasyPrefs::GetPrefString("PortName", "none"), "none");
    EXPECT_EQ(EasyPrefs::GetPrefNumber("Tab", -1), -1);
    EXPECT_TRUE(EasyPrefs::GetPrefBoolean("Verbose", true));
    EXPECT_FALSE(EasyPrefs::GetPrefBoolean("Verbose", false));
}

TEST_F(EasyPrefsTest, KeysMatchWithoutCaseAndASetKeepsTheStoredKey) {
    Load("verbose\nTRUE\nTab\n2\n");
    EXPECT_TRUE(EasyPrefs::GetPrefBoolean("Verbose", false));
    // The set finds the entry in spite of the different case and replaces its value in place. The
    // file keeps "verbose" as its key, while the value is written in lowercase.
    EasyPrefs::SetPrefBoolean("VERBOSE", false);
    ASSERT_TRUE(EasyPrefs::WritePrefsFile());
    EXPECT_EQ(ReadRaw(), "verbose\nfalse\nTab\n2\n");
}

TEST_F(EasyPrefsTest, NumbersAreTheLeadingNumberTruncatedTowardZero) {
    struct Case {
        const char* stored;
        int64_t expected;
    };
    // Reading stops at the first character that can't continue the number; a leading blank or plus
    // sign is accepted. 4294967297 is 2^32 + 1 and would come out as 1 in 32 bits, and a value too
    // large for 64 bits stops at INT64_MAX.
    const Case cases[] = {
        {"12abc", 12},
        {"2.9", 2},
        {"-2.9", -2},
        {"abc", 0},
        {"", 0},
        {"7", 7},
        {" 7", 7},
        {"-0.5", 0},
        {"4294967297", 4294967297LL},
        {"+5", 5},
        {"99999999999999999999999", INT64_MAX},
    };
    for (const Case& c : cases) {
        Reset();
        Load(std::string("n\n") + c.stored + "\n");
        // The default of 42 must not appear for "abc" or an empty value: a key that is present
        // gives 0, and only a missing key gives the default.
        EXPECT_EQ(EasyPrefs::GetPrefNumber("n", 42), c.expected) << "stored '" << c.stored << "'";
    }
    Reset();
    EXPECT_EQ(EasyPrefs::GetPrefNumber("missing", -1), -1);
}

TEST_F(EasyPrefsTest, BooleansAreTrueOnlyForTheWordTrue) {
    struct Case {
        const char* stored;
        bool expected;
    };
    // The whole value is compared without regard to case, so the trailing blank in "true " is
    // enough to make it false.
    const Case cases[] = {{"true", true}, {"TRUE", true}, {"True", true},   {"1", false},
                          {"yes", false}, {"", false},    {"true ", false}, {"false", false}};
    for (const Case& c : cases) {
        Load(std::string("b\n") + c.stored + "\n");
        // The default is the opposite of the expected result, so a lookup that fell back to it
        // would fail the row.
        EXPECT_EQ(EasyPrefs::GetPrefBoolean("b", !c.expected), c.expected) << "stored '" << c.stored << "'";
    }
}

TEST_F(EasyPrefsTest, NewKeysFollowTheLoadedOnesInTheOrderOfTheirFirstSet) {
    Load("A\n1\nB\n2\n");
    EasyPrefs::SetPrefString("C", "3");
    EasyPrefs::SetPrefNumber("D", -4);
    // This matches the "C" added above, so its value becomes 33 and no further entry is made.
    EasyPrefs::SetPrefString("c", "33");
    EasyPrefs::SetPrefNumber("A", 11);
    ASSERT_TRUE(EasyPrefs::WritePrefsFile());
    EXPECT_EQ(ReadRaw(), "A\n11\nB\n2\nC\n33\nD\n-4\n");
}

TEST_F(EasyPrefsTest, DuplicateKeysStayAndOnlyTheFirstCounts) {
    Load("Tab\n1\nTAB\n5\n");
    // Lookup ends at the first match. The second entry is out of reach for reading and setting,
    // yet it is written back unchanged.
    EXPECT_EQ(EasyPrefs::GetPrefNumber("tab", 0), 1);
    EasyPrefs::SetPrefNumber("Tab", 3);
    ASSERT_TRUE(EasyPrefs::WritePrefsFile());
    EXPECT_EQ(ReadRaw(), "Tab\n3\nTAB\n5\n");
}

TEST_F(EasyPrefsTest, AKeyOnTheLastLineGetsTheEmptyValue) {
    // The file alternates key and value lines, and the last key has no value line. It still counts
    // as present, so the defaults "x" and 9 are not used.
    Load("Verbose\ntrue\nTab");
    EXPECT_TRUE(EasyPrefs::GetPrefBoolean("Verbose", false));
    EXPECT_EQ(EasyPrefs::GetPrefString("Tab", "x"), "");
    EXPECT_EQ(EasyPrefs::GetPrefNumber("Tab", 9), 0);
}

TEST_F(EasyPrefsTest, WritingTwiceGivesTheSameFileAndLoadingItGivesTheSameList) {
    EasyPrefs::SetPrefString("PortName", "ttyUSB0");
    EasyPrefs::SetPrefString("Macro1Command", "FA;  ");  // blanks are kept
    EasyPrefs::SetPrefString("Empty", "");
    EasyPrefs::SetPrefBoolean("Verbose", true);
    ASSERT_TRUE(EasyPrefs::WritePrefsFile());
    const std::string first = ReadRaw();
    // Copies are taken because SaveAndReload empties and refills the lists they are compared with.
    const auto names = EasyPrefs::prefNames;
    const auto items = EasyPrefs::prefItems;
    SaveAndReload();
    EXPECT_EQ(EasyPrefs::prefNames, names);
    EXPECT_EQ(EasyPrefs::prefItems, items);
    ASSERT_TRUE(EasyPrefs::WritePrefsFile());
    EXPECT_EQ(ReadRaw(), first);
    // An empty value still takes up a line of its own; without it the next key would be read as
    // the value.
    EXPECT_EQ(first, "PortName\nttyUSB0\nMacro1Command\nFA;  \nEmpty\n\nVerbose\ntrue\n");
}

TEST_F(EasyPrefsTest, TextsWithLineBreaksSurviveAndNeverShiftTheKeysAfterThem) {
    // Written raw, a line break would split a value over two lines, and its second part would be
    // read as a key. The texts also mix real breaks with a backslash followed by n, which must
    // come back as two characters.
    const std::string values[] = {"line one\nline two", "cr\rlf\r\n", "\n", "back\\slash\nand \\n text",
                                  std::string("\xFF") + "starts with FF"};
    for (size_t i = 0; i < std::size(values); ++i)
        EasyPrefs::SetPrefString("K" + std::to_string(i), values[i]);
    EasyPrefs::SetPrefString("After", "still here");
    SaveAndReload();
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(EasyPrefs::GetPrefString("K" + std::to_string(i), "?"), values[i]) << i;
    EXPECT_EQ(EasyPrefs::GetPrefString("After", "?"), "still here");
    // Five texts, the "After" key and the placeholder in slot 0 make seven; a larger count would
    // mean that a value had spilled into extra entries.
    EXPECT_EQ(EasyPrefs::prefNames.size(), std::size(values) + 2);
}

TEST_F(EasyPrefsTest, TextsWithoutLineBreaksAreStoredByteForByte) {
    // The backslash pairs here are ordinary characters. Without a line break in the text they must
    // not be doubled or converted on writing.
    const std::string plain = "C:\\path\\n \\\\ tab\there \xC3\xA9 ;";
    EasyPrefs::SetPrefString("Macro1Command", plain);
    ASSERT_TRUE(EasyPrefs::WritePrefsFile());
    EXPECT_EQ(ReadRaw(), "Macro1Command\n" + plain + "\n");
}

TEST_F(EasyPrefsTest, DamagedFilesLoadWithoutHarm) {
    const std::string files[] = {
        std::string(),
        std::string("\0\0\0", 3),
        "\xFF\xFE\x01garbage",
        "\n\n\n\n\n",
        "Verbose\r\ntrue\r\nTab\r\n3\r\n",  // line ends from another system
        "Tab\n4.9\nwinTOP\nnot a number\nVerbose",
        std::string("\xFF\\"),  // an escaped line cut short
    };
    for (const std::string& f : files) {
        Load(f);
        EXPECT_EQ(EasyPrefs::GetPrefString("PortName", "dflt"), "dflt");
        // Names and items are paired by index, so even a damaged file has to leave both lists
        // equally long.
        EXPECT_EQ(EasyPrefs::prefNames.size(), EasyPrefs::prefItems.size());
    }
    // The carriage return has to come off keys and values alike: "Tab\r" would not match "Tab",
    // and "true\r" is not the word true.
    Load("Verbose\r\ntrue\r\nTab\r\n3\r\n");
    EXPECT_TRUE(EasyPrefs::GetPrefBoolean("Verbose", false));
    EXPECT_EQ(EasyPrefs::GetPrefNumber("Tab", 0), 3);
    // The five lines pair up as Tab with 4.9, winTOP with text, and Verbose with nothing, which
    // gives 4, 0 and false in place of the defaults.
    Load("Tab\n4.9\nwinTOP\nnot a number\nVerbose");
    EXPECT_EQ(EasyPrefs::GetPrefNumber("Tab", 0), 4);
    EXPECT_EQ(EasyPrefs::GetPrefNumber("winTOP", 50), 0);
    EXPECT_FALSE(EasyPrefs::GetPrefBoolean("Verbose", true));
}

TEST_F(EasyPrefsTest, AFailedWriteKeepsThePreviousFile) {
    WriteRaw("Tab\n2\n");
    Reset();
    EasyPrefs::InitPrefFile(kName);
    EasyPrefs::SetPrefString("Macro1Command", std::string(4096, 'x'));

    // Let the file system refuse anything bigger than a few bytes.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write call return an error that the store can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // afterwards without special rights.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and checked after the limit is restored, so the test's own output is not
    // cut off by it.
    const bool written = EasyPrefs::WritePrefsFile();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    // The old bytes are still whole, so the store can't have emptied the file before it knew that
    // the new content would fit.
    EXPECT_EQ(ReadRaw(), "Tab\n2\n");
}

// The file holds the FTP password: a new one is its owner's alone, whatever the umask; a mode
// the user gave the file is kept.
TEST_F(EasyPrefsTest, ANewFileIsTheOwnersAloneAndAnExistingOneKeepsItsMode) {
    // Under a umask of 022 an ordinarily created file would get 0644, so finding 0600 shows that
    // the store sets the mode itself. The umask belongs to the whole process and is put back at
    // the end.
    const mode_t was = umask(022);
    EasyPrefs::InitPrefFile(kName);  // missing: created empty
    EXPECT_EQ(ReadRaw(), "");
    EXPECT_EQ(Mode() & 0777, 0600u);
    QFile::remove(QString::fromStdString(path_));
    EasyPrefs::SetPrefString("FTPPassword", "secret");
    ASSERT_TRUE(EasyPrefs::WritePrefsFile());  // missing again: written new
    EXPECT_EQ(Mode() & 0777, 0600u);
    for (const mode_t chosen : {mode_t(0640), mode_t(0644)}) {
        ASSERT_EQ(chmod(path_.c_str(), chosen), 0);
        // The mode doubles as a changing value: 0640 is stored as 416 and 0644 as 420. Finding it
        // in the file proves that the write took place and did not just leave the old file and its
        // mode alone.
        EasyPrefs::SetPrefNumber("Tab", chosen);
        ASSERT_TRUE(EasyPrefs::WritePrefsFile());
        EXPECT_EQ(Mode() & 0777, chosen);
        EXPECT_NE(ReadRaw().find("Tab\n" + std::to_string(chosen) + "\n"), std::string::npos);
    }
    umask(was);
}

// What is no preferences file is not read (a pipe would block, a device would stream), and the
// reason is kept for the user.
TEST_F(EasyPrefsTest, WhatIsNoPreferencesFileIsNotRead) {
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    Reset();
    EasyPrefs::InitPrefFile(kName);
    EXPECT_EQ(EasyPrefs::prefProblem, "It is not a regular file.");
    EXPECT_EQ(EasyPrefs::GetPrefString("PortName", "dflt"), "dflt");
    EXPECT_FALSE(EasyPrefs::WritePrefsFile());
    // The refused write must also leave the pipe in place and not put a regular file there.
    EXPECT_TRUE(S_ISFIFO(Mode()));
    // The pipe has to go before WriteRaw, because opening a pipe for writing waits for a reader.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path_)));

    // The two lines at the front take 17 bytes, so the file is 17 over the limit. They form a
    // valid pair, and getting the default for PortName shows that not even the start was loaded.
    WriteRaw("PortName\nttyUSB0\n" + std::string(EasyPrefs::kMaxFileBytes, '\n'));
    Reset();
    EasyPrefs::InitPrefFile(kName);
    EXPECT_EQ(EasyPrefs::prefProblem, "It is larger than 1 MiB.");
    EXPECT_EQ(EasyPrefs::GetPrefString("PortName", "dflt"), "dflt");
    // Not read, so not replaced by the defaults: it may be the user's settings all the same.
    const std::string unread = ReadRaw();
    EXPECT_FALSE(EasyPrefs::WritePrefsFile());
    EXPECT_EQ(ReadRaw(), unread);
    Load("PortName\nttyUSB0\n");
    // A load that succeeds clears the reason left by the one before.
    EXPECT_EQ(EasyPrefs::prefProblem, "");
}

std::string ReadAt(const std::string& p) {
    QFile f(QString::fromStdString(p));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// A preferences file kept as a link (a dotfile manager's repository) stays a link, and the file
// it names takes the preferences; one the user may not write is left byte for byte, and the
// caller gets the reason. A missing file behind a link is made where the link points.
TEST_F(EasyPrefsTest, ALinkedFileIsWrittenThroughAndAWriteProtectedOneIsLeftAsItIs) {
    // The link's target lies in a directory of its own, which is deleted with its content when
    // this object goes out of scope.
    QTemporaryDir elsewhere;
    const std::string shared = elsewhere.path().toStdString() + "/shared";
    const struct {
        const char* name;
        bool link;
        const char* before;  // nullptr: no file where the link points
        mode_t mode;
        bool written;
    } cases[] = {
        {"a link to the user's file", true, "Tab\n1\n", 0644, true},
        {"a link that names no file yet", true, nullptr, 0, true},
        {"a write-protected file", false, "Tab\n1\n", 0444, false},
        {"a link to a write-protected file", true, "Tab\n1\n", 0444, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both paths are cleared for each row. Removing path_ first takes away a link from the row
        // before, and the target is then removed by its own name.
        QFile::remove(QString::fromStdString(path_));
        QFile::remove(QString::fromStdString(shared));
        // This is where the bytes are expected to be, whether the store reaches them directly or
        // through the link.
        const std::string file = c.link ? shared : path_;
        if (c.before) {
            QFile f(QString::fromStdString(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.before);
            f.close();
            // The mode is set only after the content is written, since 0444 would keep the test
            // from opening the file for writing.
            ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        }
        if (c.link) {
            ASSERT_EQ(symlink(shared.c_str(), path_.c_str()), 0);
        }
        Reset();
        EasyPrefs::InitPrefFile(kName);
        EasyPrefs::SetPrefString("FTPPassword", "secret");
        // The old text shows that a successful write empties the reason and does not merely leave
        // it untouched.
        std::string reason = "stale";
        EXPECT_EQ(EasyPrefs::WritePrefsFile(&reason), c.written);
        EXPECT_EQ(reason, c.written ? "" : "It is write-protected.");
        if (c.link) {
            // lstat looks at the link itself, so a store that replaced the link with a regular
            // file would fail here. The stat below follows the link to the target's mode.
            struct stat st {};
            ASSERT_EQ(lstat(path_.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        if (c.written) {
            // The loaded pair stays in front and the new key comes after it; where there was no
            // file, the new pair is the whole content.
            EXPECT_EQ(ReadAt(file), std::string(c.before ? c.before : "") + "FTPPassword\nsecret\n");
        } else {
            EXPECT_EQ(ReadAt(file), c.before);
        }
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // A file created through the link gets 0600 like any new one, while an existing target
        // keeps its mode whether or not the write was allowed.
        EXPECT_EQ(st.st_mode & 0777, c.before ? c.mode : mode_t(0600));
    }
}

}  // namespace
