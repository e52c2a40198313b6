// The firmware update's pure rules: the newest file of each family in the folder, revision
// comparison, the program version file, and which listed server names may be used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

#include "firmware/update/FTP.h"
#include "firmware/update/FolderScan.h"
#include "firmware/update/RevisionCompare.h"
#include "firmware/update/VersionCheck.h"

namespace {

using Names = std::vector<std::string>;

TEST(FolderScan, NewestOfASimpleFamily) {
    struct Case {
        Names names;
        std::string revision;
        int64_t index;
    } cases[] = {
        {{"hdsp440.hex", "hdsp452.hex"}, "452", 1},
        {{"hdsp452.hex", "hdsp0452.hex"}, "452", 0},  // equal values: the first listed
        {{"hdsp0452.hex", "hdsp452.hex"}, "0452", 0},
        {{"HDSP452.HEX"}, "452", 0},                    // capitals count
        {{"hdsp.hex", "hdspabc.hex"}, "", -1},          // value 0 never chosen
        {{"hdsp452.txt", "xhdsp460.hex"}, "", -1},
        {{"hdsp99999999999999999999999.hex", "hdsp1.hex"}, "99999999999999999999999", 0},
    };
    for (const Case& c : cases) {
        int64_t index = -1;
        EXPECT_EQ(FolderScan::GetNewestRevision("hdsp", c.names, index), c.revision) << c.names[0];
        EXPECT_EQ(index, c.index) << c.names[0];
    }
}

TEST(FolderScan, McuVariants) {
    int64_t index = -1;
    std::string a, o;
    // A tie between the plain file and the "a" file gives the plain one.
    EXPECT_EQ(FolderScan::GetNewestMCURevision("a", {"hmcu452.hex", "hmcu452a.hex"}, index, &a, &o), "452");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(a, "452");
    EXPECT_EQ(o, "452");
    EXPECT_EQ(FolderScan::GetNewestMCURevision("a", {"hmcu440.hex", "hmcu452a.hex"}, index, &a, &o), "452");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(o, "440");
    // "hmcu452ab.hex" is passed over by "a" and is a "b" file of revision text "452a".
    EXPECT_EQ(FolderScan::GetNewestMCURevision("a", {"hmcu452ab.hex"}, index, &a, &o), "");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FolderScan::GetNewestMCURevision("b", {"hmcu452ab.hex", "hmcu452b.hex"}, index), "452a");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FolderScan::GetNewestMCURevision("b", {"x"}, index), "");
    EXPECT_EQ(index, 0);
}

TEST(FolderScan, FormatsRevisionsAndDataTables) {
    EXPECT_EQ(FolderScan::FormatRevision("452"), "04.52");
    EXPECT_EQ(FolderScan::FormatRevision("0452"), "04.52");
    EXPECT_EQ(FolderScan::FormatRevision("12345"), "123.45");
    // The data-table revision is its value in hundredths: dtbl138.hex is 1.38, not 13.38.
    EXPECT_DOUBLE_EQ(FolderScan::DataTableFileRevision("138"), 1.38);
    EXPECT_DOUBLE_EQ(FolderScan::DataTableFileRevision("0105"), 1.05);
    EXPECT_DOUBLE_EQ(FolderScan::DataTableFileRevision(""), 0);
    EXPECT_EQ(FolderScan::FindVersionFile({"a", "  q7vuridudversioninfo.TXT ", "Q7VuridudVersionInfo.txt"}),
              "q7vuridudversioninfo.TXT");
}

TEST(FolderScan, ListsFilesAndFolders) {
    QTemporaryDir dir;
    std::ofstream(dir.filePath("hdsp452.hex").toStdString()) << "x";
    QDir(dir.path()).mkdir("hmcu0999.hex");
    EXPECT_EQ(FolderScan::ListFolder(dir.path().toStdString() + "/"), (Names{"hdsp452.hex", "hmcu0999.hex"}));
}

TEST(RevisionCompare, PartsNewerThanTheRadio) {
    using RevisionCompare::Available;
    using RevisionCompare::Installed;
    struct Case {
        Installed in;
        Available av;
        bool mcu, fpf, dsp1, dsp2, dtbl;
    } cases[] = {
        {{"04.52", "01.20", "03.01", "03.01", "01.05"}, {"04.60", "01.20", "03.01", "03.01", "105"}, 1, 0, 0, 0, 0},
        {{"04.60", "01.20", "03.01", "03.01", "01.05"}, {"04.60", "01.20", "03.01", "03.01", "0105"}, 0, 0, 0, 0, 0},
        {{"N/A", "N/A", "N/A", "N/A", "99.99"}, {"04.60", "01.20", "03.01", "02.10", "0105"}, 0, 1, 0, 0, 0},
        {{"--", "--", "--", "--", "--"}, {"missing", "missing", "missing", "missing", ""}, 0, 0, 0, 0, 0},
        {{"??.??", "--", "--", "--", "01.05"}, {"04.60", "01.20", "03.01", "02.10", "0106"}, 1, 1, 1, 1, 1},
        // dtbl138.hex is 1.38: newer than 1.37, not newer than 1.38.
        {{"04.60", "01.20", "03.01", "03.01", "01.37"}, {"04.60", "01.20", "03.01", "03.01", "138"}, 0, 0, 0, 0, 1},
        {{"04.60", "01.20", "03.01", "03.01", "01.38"}, {"04.60", "01.20", "03.01", "03.01", "138"}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto n = RevisionCompare::Compare(c.in, c.av);
        EXPECT_EQ(n.mcu, c.mcu) << c.in.mcu << " " << c.av.mcu;
        EXPECT_EQ(n.fpf, c.fpf) << c.in.fpf;
        EXPECT_EQ(n.dsp1, c.dsp1) << c.in.dsp1;
        EXPECT_EQ(n.dsp2, c.dsp2) << c.in.dsp2;
        EXPECT_EQ(n.dataTable, c.dtbl) << c.in.dataTable << " " << c.av.dataTableText;
    }
}

TEST(VersionCheck, ComparesFieldByFieldAsNumbers) {
    struct Case {
        const char *a, *b;
        int sign;
    } cases[] = {
        {"1.9.12.3", "1.10.0", -1}, {"1.10.0", "1.9.12.3", 1}, {"2.0", "1.10.0", 1},
        {"2.0", "1.9.12.3", 1},     {"1.9.12.3", "1.9.12.3.0", 0}, {"1.9", "1.9.0.0", 0},
        {"1.9.100.0", "1.9.12.3", 1}, {"", "0.0", 0},              {"1.x.3", "1.0.3", 0},
    };
    for (const Case& c : cases) {
        const int r = VersionCheck::Compare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(VersionCheck, ReadsKeyLines) {
    auto keys = VersionCheck::Parse("  osx_m  =  1.10.0.0 ; required\nOSX_C=1.10.2.0;\nother=3;\nOSX_Cx = 9");
    EXPECT_EQ(keys.required, "1.10.0.0");
    EXPECT_EQ(keys.available, "9");  // a repeated key takes its last value
    keys = VersionCheck::Parse("OSX_C=1.9.12.3;\r\nOSX_C=2.0.0.0;\r\n");
    EXPECT_EQ(keys.available, "2.0.0.0");
    keys = VersionCheck::Parse("");
    EXPECT_EQ(keys.required, "");
    EXPECT_EQ(keys.available, "");
}

// The file is read whole, up to 64 KiB; a larger one is not read at all (a part of it could end
// in the middle of a version).
TEST(VersionCheck, ReadsTheWholeFileOfAtMost64KiB) {
    QTemporaryDir dir;
    const std::string head = "OSX_C=1.0;\n", tail = "\nOSX_C=9.0;\n";
    const std::string largest = dir.filePath("largest.txt").toStdString();
    std::ofstream(largest) << head << std::string(64 * 1024 - head.size() - tail.size(), 'x') << tail;
    VersionCheck::Keys keys;
    ASSERT_TRUE(VersionCheck::ReadFile(largest, keys));
    EXPECT_EQ(keys.available, "9.0");
    const std::string path = dir.filePath("v.txt").toStdString();
    std::ofstream(path) << head << std::string(70 * 1024, 'x') << tail;
    keys = {};
    EXPECT_FALSE(VersionCheck::ReadFile(path, keys));
    EXPECT_EQ(keys.available, "");
    EXPECT_FALSE(VersionCheck::ReadFile(dir.filePath("none").toStdString(), keys));
    // A pipe in its place (no writer: opening it would wait) and a device are not read.
    const std::string fifo = dir.filePath("fifo").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(VersionCheck::ReadFile(fifo, keys));
    EXPECT_FALSE(VersionCheck::ReadFile("/dev/zero", keys));
}

TEST(ListedNames, OnlyPlainNamesOfAFirmwareFamily) {
    const Names listing{"hmcu0460.hex",     "  HMCU0455.HEX", "hmcu0460a.hex",   "hmcu0460b.hex",
                        "dtbl138.hex",      "hfwnotes.rtf",   "q7vuridudversioninfo.txt ",
                        "hmcu/../../x.hex", "/tmp/hmcu0999.hex", "hmcu0999.hex/", "..hmcu1.hex",
                        "hmcu0460c.hex",    "hdsp01a.hex",    "readme.txt",      "hmcu 0460.hex",
                        "hmcu0460.hex\r",   "tboot.hex",      "hmcu0460.hex.exe"};
    const Names usable = FTP::UsableNames(listing);
    EXPECT_EQ(usable, (Names{"hmcu0460.hex", "HMCU0455.HEX", "hmcu0460a.hex", "hmcu0460b.hex", "dtbl138.hex",
                             "hfwnotes.rtf", "q7vuridudversioninfo.txt", "hmcu0460.hex"}));
}

}  // namespace
