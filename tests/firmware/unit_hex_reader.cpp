// The Intel HEX reader and the whole-file checks built on it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "HexFiles.h"
#include "app/Globals.h"
#include "firmware/loaders/MCULoader.h"
#include "support/RecordingReporter.h"

using namespace hexfiles;

namespace {

// Each test writes HEX text into a temporary folder and feeds it either to an IntelHexReader
// directly or to MCULoader's whole-file checks. A reader is opened with Start, then ReadNext moves
// it from record to record, leaving the current one in its address, count and data fields until
// the end flag is set. The checks answer with a result and also report to the user, which the
// recording reporter captures for the assertions. MCULoader::bs and the Globals are static, so
// what a test sets there outlives its fixture.
class HexReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testsupport::InstalledRecordingReporter report;

    std::string Path(const std::string& name) { return dir.path().toStdString() + "/" + name; }
    // Returns the full path, so a call can stand directly as the argument of Start or a check.
    // Calls without a name share t.hex; files needed side by side must be given different names.
    std::string Write(const std::string& text, const std::string& name = "t.hex") {
        WriteFile(Path(name), text);
        return Path(name);
    }
};

// Only a regular file of at most 16 MiB is opened; what else has the name is "cannot be read".
TEST_F(HexReaderTest, WhatIsNoFirmwareFileIsNotOpened) {
    ASSERT_EQ(mkfifo(Path("fifo.hex").c_str(), 0600), 0);  // no writer: opening it would wait
    const std::string big = Write(":00000001FF\n", "big.hex");
    // Grows the file to 16,777,217 bytes, one over the limit, while the file below gets exactly
    // 16,777,216 and must still open. Only the size differs between the two, as both begin with
    // the same valid end record.
    ASSERT_EQ(truncate(big.c_str(), (off_t(16) << 20) + 1), 0);
    const std::string largest = Write(":00000001FF\n", "largest.hex");
    ASSERT_EQ(truncate(largest.c_str(), off_t(16) << 20), 0);
    const struct {
        std::string path;
        bool opened;
    } cases[] = {{Path("fifo.hex"), false},
                 {"/dev/zero", false},
                 {dir.path().toStdString(), false},
                 {big, false},
                 {largest, true},
                 {Path("missing.hex"), false}};
    for (const auto& c : cases) {
        IntelHexReader r;
        EXPECT_EQ(r.Start(c.path), c.opened) << c.path;
        // The whole-file check must refuse the same paths as the reader. Only `opened` is
        // compared, not whether the contents are valid.
        EXPECT_EQ(MCULoader::CheckHexFile(c.path).opened, c.opened) << c.path;
    }
}

TEST_F(HexReaderTest, DataRecordBytesAddressAndChecksumByte) {
    IntelHexReader r;
    // The bytes 03 00 30 00 02 33 7A add up to E2, and the checksum is what brings the sum to 100
    // hex: 1E.
    ASSERT_TRUE(r.Start(Write(":0300300002337A1E\n:00000001FF\n")));
    ASSERT_TRUE(r.ReadNext());
    EXPECT_FALSE(r.m_fIsEndOfFile);
    EXPECT_EQ(r.m_bcb, 3);
    EXPECT_EQ(r.m_dwAddress, 0x30u);
    EXPECT_EQ(r.m_abData[0], 0x02);
    EXPECT_EQ(r.m_abData[1], 0x33);
    EXPECT_EQ(r.m_abData[2], 0x7A);
    EXPECT_EQ(r.m_abData[3], 0x1E);  // the checksum byte follows the data
    ASSERT_TRUE(r.ReadNext());
    EXPECT_TRUE(r.m_fIsEndOfFile);
    EXPECT_EQ(r.m_bcb, 0);
    EXPECT_FALSE(r.IsOpen());  // closed once the end record is read
}

TEST_F(HexReaderTest, ExtendedAddressesApplyToLaterDataRecords) {
    struct Case {
        std::string ext;
        uint32_t address;
    };
    // A linear address is shifted by 16 bits and a segment address by 4, so 0x0001 and 0x1000 both
    // give a base of 0x10000, and the record at 0x10 lands at 0x10010. Start address records,
    // types 3 and 5, leave the base at 0.
    for (const Case& c : {Case{ExtLinear(0x0001), 0x10010}, Case{ExtSegment(0x1000), 0x10010},
                          Case{Record(3, 0, {0, 0, 0, 0}), 0x10}, Case{Record(5, 0, {0, 0, 0, 0}), 0x10}}) {
        IntelHexReader r;
        ASSERT_TRUE(r.Start(Write(Join({c.ext, Record(0, 0x10, {1, 2}), Eof()}))));
        // One call is enough to reach the data record: address records are consumed on the way and
        // not returned by themselves.
        ASSERT_TRUE(r.ReadNext()) << c.ext;
        EXPECT_EQ(r.m_dwAddress, c.address) << c.ext;
        EXPECT_EQ(r.m_bcb, 2);
        // A second file starts again at offset 0.
        ASSERT_TRUE(r.Start(Write(Join({Record(0, 0x10, {1, 2}), Eof()}), "second.hex")));
        ASSERT_TRUE(r.ReadNext());
        EXPECT_EQ(r.m_dwAddress, 0x10u);
    }
}

TEST_F(HexReaderTest, LineEndsCaseAndLongRecordsAreAccepted) {
    // 255 is the largest count the one-byte length field can hold. With the checksum stored after
    // the data, the buffer needs 256 bytes.
    Bytes full(255);
    for (size_t i = 0; i < full.size(); ++i) full[i] = uint8_t(i);
    const std::string rec = Record(0, 0x1234, full);
    std::string lower = rec;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // CR LF, LF, CR, blank lines and a line end inside a record.
    const std::string text = rec + "\r\n\n" + lower.substr(0, 20) + "\r\n" + lower.substr(20) + "\r" + Eof();
    IntelHexReader r;
    ASSERT_TRUE(r.Start(Write(text)));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(r.ReadNext()) << r.FailureText();
        EXPECT_EQ(r.m_bcb, 255);
        EXPECT_EQ(r.m_abData[254], 254);
        EXPECT_EQ(r.m_abData[255], std::stoul(rec.substr(rec.size() - 2), nullptr, 16));
    }
    ASSERT_TRUE(r.ReadNext());
    EXPECT_TRUE(r.m_fIsEndOfFile);
}

// Every broken file fails with one status line naming the first fault, on its line.
TEST_F(HexReaderTest, BrokenFilesFailOnceWithTheirFirstBadLine) {
    const std::string good = Record(0, 0x30, {2, 0x33, 0x7A});
    struct Case {
        const char* what;
        std::string text;
        int line;
        std::string status;
    };
    const Case cases[] = {
        {"checksum", Join({good, Record(0, 0x40, {1, 2, 3}, 1), Eof()}), 2,
         "Intel Hex checksum verification failed"},
        {"record type 06", Join({good, Record(6, 0, {1}), Eof()}), 2,
         "Intel Hex file contains an unrecognized record type"},
        {"blank before the colon", Join({good, " " + good, Eof()}), 2, "Expected start character \":\" not found"},
        {"tab before the colon", Join({"\t" + good, Eof()}), 1, "Expected start character \":\" not found"},
        {"no end record, line end after the last", Join({good, good}), 3, "End File record was not found"},
        {"no end record, no line end", good + "\r\n" + good, 2, "End File record was not found"},
        {"cut inside a record", good + "\r\n" + good.substr(0, 9), 2, "End File record was not found"},
        {"bad characters", Join({good, ":0300300002GG7A1E", ":03003000XX337A1E", Eof()}), 2,
         "ERROR: Bad character in BIN file"},
    };
    for (const Case& c : cases) {
        // The reporter keeps collecting across cases, so it is emptied here for the count of
        // exactly one status line to hold.
        report.status.clear();
        report.messages.clear();
        const MCULoader::HexCheck check = MCULoader::CheckHexFile(Write(c.text));
        EXPECT_FALSE(check.ok) << c.what;
        EXPECT_TRUE(check.opened) << c.what;
        EXPECT_EQ(check.line, c.line) << c.what;
        EXPECT_EQ(check.reason, c.status) << c.what;
        ASSERT_EQ(report.status.size(), 1u) << c.what;
        EXPECT_EQ(report.status[0].first, c.status) << c.what;
        EXPECT_TRUE(report.messages.empty()) << c.what << ": the check itself shows no message box";
        // After a failure nothing more is read.
        IntelHexReader r;
        ASSERT_TRUE(r.Start(Write(c.text)));
        // Runs to the failure: no case has a readable end record before its fault, so the loop
        // ends because ReadNext returns false.
        while (r.ReadNext() && !r.m_fIsEndOfFile) {
        }
        EXPECT_FALSE(r.IsOpen()) << c.what << ": the file is closed after a failure";
        EXPECT_FALSE(r.ReadNext());
    }
}

TEST_F(HexReaderTest, VerifyStopsAtTheEndRecordAndNeedsIt) {
    EXPECT_TRUE(MCULoader::Verify(Write(Join({Record(3, 0, {0, 0, 0, 0}), Record(5, 0, {0, 0, 0, 0}), Eof()}))));
    EXPECT_TRUE(MCULoader::Verify(Write(Join({Eof()}) + "anything after the end record\x01")));
    EXPECT_FALSE(MCULoader::Verify(Path("no such file.hex")));
    // This covers the two successful calls as well: Verify adds no status line for a good file.
    EXPECT_TRUE(report.status.empty());  // a missing file fails silently
}

// A check of one file does not disturb another file that a load is reading.
TEST_F(HexReaderTest, CheckingAFileLeavesTheLoadsFileAlone) {
    const std::string loading = Write(Join({ExtLinear(1), Record(0, 0, {1, 2}), Record(0, 0x10, {3, 4}), Eof()}),
                                      "load.hex");
    // MCULoader::ReadNext works on the shared reader bs, the one a load uses, so this stands for a
    // load in progress.
    ASSERT_TRUE(MCULoader::bs.Start(loading));
    ASSERT_TRUE(MCULoader::ReadNext());
    EXPECT_EQ(MCULoader::bs.m_dwAddress, 0x10000u);
    EXPECT_FALSE(MCULoader::Verify(Write(Join({Record(0, 0, {1}, 3), Eof()}), "other.hex")));
    ASSERT_TRUE(MCULoader::ReadNext());
    // Both the position and the extended base survived the other check: a lost base would give
    // 0x10, a lost position another record.
    EXPECT_EQ(MCULoader::bs.m_dwAddress, 0x10010u);
    EXPECT_EQ(MCULoader::bs.m_abData[0], 3);
    ASSERT_TRUE(MCULoader::ReadNext());
    EXPECT_TRUE(MCULoader::bs.m_fIsEndOfFile);
}

TEST_F(HexReaderTest, ValidateIntelHexReportsByKindAndRefusesWithOneMessage) {
    Globals::m_FolderPath = dir.path().toStdString() + "/";
    Globals::m_Verbose = true;
    // This file and the next hold the same single record, so the kind named in the status can only
    // come from the file name. The name's mixed case must not matter.
    Write(Join({Record(0, 0, {1}), Eof()}), "HfPf0105.hex");
    EXPECT_TRUE(MCULoader::ValidateIntelHex("HfPf0105.hex"));
    EXPECT_TRUE(report.HasStatus("FPF firmware file \"HfPf0105.hex\" verified"));
    Write(Join({Record(0, 0, {1}), Eof()}), "hdsp0231.hex");
    EXPECT_TRUE(MCULoader::ValidateIntelHex("hdsp0231.hex"));
    EXPECT_TRUE(report.HasStatus("MCU firmware file \"hdsp0231.hex\" verified"));

    // Many bad characters, one box.
    Write(Join({Record(0, 0, {1}), ":02000000ZZZZZZ", ":0200000QQQQQQQ", Eof()}), "hmcu0452.hex");
    EXPECT_FALSE(MCULoader::ValidateIntelHex("hmcu0452.hex"));
    EXPECT_TRUE(report.HasProgress("\"hmcu0452.hex\" verification failed"));
    EXPECT_TRUE(report.HasStatus("Verification of MCU firmware file \"hmcu0452.hex\" failed"));
    // The count spans the whole test, so it also shows that the two files verified above raised no
    // box.
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0],
              "The firmware file \"hmcu0452.hex\" is damaged at line 2: ERROR: Bad character in BIN file. "
              "Nothing was sent to the Q7.");
    Globals::m_Verbose = false;
}

// The MCU image must make whole blocks of four consecutive 16-byte records on 64-byte
// boundaries, or bytes would be dropped or land at the wrong address.
TEST_F(HexReaderTest, McuImageBlocksMustBeWholeAndAligned) {
    auto image = [](std::vector<std::string> body) {
        body.push_back(Eof());
        return Join(body);
    };
    // Yields five lines, an extended address record and four data records of 16 bytes. The
    // expected line numbers below rest on this.
    auto block = [](uint32_t a) { return DataRecords(a, Pattern(64, a), 16); };
    auto cat = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        int line;
    };
    const auto two = cat(block(0x0800), block(0x0840));
    const auto withGap = cat(block(0x0800), block(0x1000));
    auto halfBlock = block(0x0800);
    halfBlock.resize(3);  // extended address record + two records
    auto swapped = block(0x0800);
    std::swap(swapped[2], swapped[3]);
    const Case cases[] = {
        {"two blocks", image(two), true, 0},
        {"blocks with a gap between them", image(withGap), true, 0},
        {"records outside the image are not taken",
         image(cat(DataRecords(0x0700, Pattern(8, 1), 8), cat(two, DataRecords(0x1FD80, Pattern(20, 2), 20)))),
         true, 0},
        {"everything after 0x20000 is left out", image(cat(two, DataRecords(0x20000, Pattern(40, 3), 8))), true, 0},
        {"an image that ends inside a block", image(halfBlock), false, 4},
        {"records out of order", image(swapped), false, 3},
        {"a block that does not start on 64 bytes", image(DataRecords(0x0810, Pattern(64, 4), 16)), false, 2},
        {"a block repeated", image(cat(two, block(0x0840))), false, 12},
        {"an 8-byte record inside the image", image(cat(two, DataRecords(0x0880, Pattern(8, 5), 8))), false, 12},
    };
    for (const Case& c : cases) {
        const MCULoader::HexCheck check = MCULoader::CheckMcuImage(Write(c.text));
        EXPECT_EQ(check.ok, c.ok) << c.what << ": " << check.reason;
        EXPECT_EQ(check.line, c.line) << c.what << ": " << check.reason;
    }
}

}  // namespace
