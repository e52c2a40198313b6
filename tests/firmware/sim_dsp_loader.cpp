// The DSP firmware load against the simulated radio: boot file, erase, firmware and data table
// as binary or HEX files, the two forms of the load command, refusals before anything is sent,
// recovery from line faults and the revision read back.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "LoaderTestSupport.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/MCULoader.h"

using namespace loadertest;
using hexfiles::Bytes;

namespace {

class DspLoadTest : public LoaderSimTest {
protected:
    Bytes boot = hexfiles::Pattern(300, 11);
    Bytes firmware = hexfiles::Pattern(1000, 12);
    Bytes table = hexfiles::Pattern(200, 13);

    void SetUp() override {
        LoaderSimTest::SetUp();
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::DSP1, "02.40");
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::DSP2, "02.41");
        loaders.SetRevisionAfterLoad('D', 240);
        loaders.SetRevisionAfterLoad('A', 241);
    }

    // The files of a load; `hex` chooses HEX or raw binary for boot file, firmware and table.
    void Files(bool hex, bool dsp2 = false) {
        const std::string ext = hex ? ".hex" : ".bin";
        auto put = [&](const std::string& name, const Bytes& data) {
            if (hex)
                Write(name, DataHex(data, 16));
            else
                WriteBinary(name, data);
        };
        put("tboot0101" + ext, boot);
        put("hdsp0240" + ext, firmware);
        put("haux0241" + ext, firmware);
        put("dtbl0138" + ext, table);
        RevisionedFilename::m_tstrpath = "tboot0101" + ext;
        RevisionedFilename::m_dstrPath = "hdsp0240" + ext;
        RevisionedFilename::m_astrPath = "haux0241" + ext;
        RevisionedFilename::m_dtstrpath = "dtbl0138" + ext;
        RevisionedFilename::m_strpath =
            dsp2 ? RevisionedFilename::m_astrPath : RevisionedFilename::m_dstrPath;
    }

    static Bytes Cat(Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // The block headers the radio took, in order.
    std::vector<std::string> Headers(const std::string& stem) {
        Settle();
        std::vector<std::string> out;
        for (const auto& c : sim.Commands())
            if (c.rfind(stem, 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(DspLoadTest, LoadsBinaryAndHexFilesWithAndWithoutTheDataTable) {
    struct Case {
        const char* what;
        bool hex;
        bool dsp2;
        bool table;
    };
    const Case cases[] = {
        {"DSP1, binary, with table", false, false, true}, {"DSP1, HEX, with table", true, false, true},
        {"DSP1, HEX, without table", true, false, false}, {"DSP2, binary, without table", false, true, false},
        {"DSP2, HEX, with table", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files(c.hex, c.dsp2);
        Globals::m_LoadDataTable = c.table;
        report.labelHistory.clear();
        sim.ClearLogs();
        ASSERT_TRUE(DSPLoader::Load2()) << (report.messages.empty() ? "" : report.messages[0]);
        const char part = c.dsp2 ? 'A' : 'D';
        EXPECT_EQ(loaders.DspBoot(part), boot);
        EXPECT_EQ(loaders.DspErase(part), c.table ? 7 : 8);
        EXPECT_EQ(loaders.DspData(part), c.table ? Cat(firmware, table) : firmware);
        EXPECT_TRUE(loaders.DspLoadClosed(part));
        const std::string text = c.dsp2 ? "02.41" : "02.40";
        EXPECT_EQ(c.dsp2 ? Globals::m_strauxRevision : Globals::m_strDspRevision, text);
        ASSERT_GE(report.labelHistory.size(), 2u);
        EXPECT_EQ(report.labelHistory.front(), "Loading");
        EXPECT_EQ(report.labelHistory.back(), text);
        const std::string name = c.dsp2 ? "DSP2" : "DSP1";
        EXPECT_TRUE(report.HasStatus(name + " firmware load is complete"));
        EXPECT_TRUE(report.HasStatus(std::string("Erasing ") + name +
                                     (c.table ? " program and table memory" : " program memory")));
        // The load command first, the closing block (a header alone) last.
        const std::string stem = c.dsp2 ? "LDA2" : "LDD2";
        const auto headers = Headers(stem);
        ASSERT_GE(headers.size(), 3u);
        EXPECT_EQ(headers.front(), stem + ";");
        EXPECT_EQ(headers.back(), stem + "0000;");
        if (!c.hex) {
            // A raw file goes in blocks of 96 bytes and its remainder: 300 = 3 x 96 + 12.
            EXPECT_EQ(headers[1].substr(4, 2), "60");
            EXPECT_EQ(headers[4].substr(4, 2), "0C");
            EXPECT_EQ(headers[5], stem + (c.table ? "0107;" : "0108;"));  // the erase
        }
    }
}

TEST_F(DspLoadTest, OlderMcuFirmwareTakesTheShortCommandAndBefore132NoLoadAtAll) {
    Files(true);
    Globals::m_dwMcuRevision = 132;
    ASSERT_TRUE(DSPLoader::Load2());
    const auto headers = Headers("LDD");
    ASSERT_GE(headers.size(), 3u);
    EXPECT_EQ(headers.front(), "LDD;");
    EXPECT_EQ(headers.back(), "LDD0000;");
    EXPECT_EQ(loaders.DspData('D'), firmware);

    sim.ClearLogs();
    Globals::m_dwMcuRevision = 131;
    EXPECT_FALSE(DSPLoader::Load2());
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0], "MCU revision 01.32 or later is required.");
    EXPECT_EQ(report.labelHistory.back(), Globals::m_strDspRevision);
    ExpectRadioUntouched();
}

// Every file that will be sent is checked first; a refused file leaves the radio untouched (no
// load command, no erase, no closing block).
TEST_F(DspLoadTest, BrokenFilesAreRefusedBeforeTheRadioIsTouched) {
    struct Case {
        const char* what;
        std::string boot, firmware, table;
        bool tableWithOldDsp1File;  // the data table is sent although the DSP1 file is older than 1.37
        std::string refused;
    };
    const std::string good = DataHex(hexfiles::Pattern(64, 1));
    auto noEnd = hexfiles::Join(hexfiles::DataRecords(0, hexfiles::Pattern(64, 2)));
    auto badSum = good;
    badSum[12] = badSum[12] == '0' ? '1' : '0';
    const Case cases[] = {
        {"boot file without end record", noEnd, good, good, false, "tboot0101.hex"},
        {"firmware with a bad record", good, badSum, good, false, "hdsp0240.hex"},
        {"data table with a bad record", good, good, badSum, false, "dtbl0138.hex"},
        {"data table with a bad record, DSP1 file below 1.37", good, good, badSum, true, "dtbl0138.hex"},
        {"missing firmware file", good, "", good, false, "hdsp0240.hex"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files(true);
        Write("tboot0101.hex", c.boot);
        if (c.firmware.empty())
            std::filesystem::remove(Globals::m_FolderPath + "hdsp0240.hex");
        else
            Write("hdsp0240.hex", c.firmware);
        Write("dtbl0138.hex", c.table);
        Globals::m_LoadDataTable = true;
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::DSP1,
                                        c.tableWithOldDsp1File ? "01.36" : "02.40");
        report.messages.clear();
        sim.ClearLogs();
        EXPECT_FALSE(DSPLoader::Load2());
        ASSERT_EQ(report.messages.size(), 1u);
        EXPECT_EQ(report.messages[0].rfind("The firmware file \"" + c.refused + "\"", 0), 0u)
            << report.messages[0];
        ExpectRadioUntouched();
        EXPECT_EQ(report.labelHistory.back(), Globals::m_strDspRevision);
    }
}

// A pipe, a device or a file over 16 MiB where a file of the load should be, HEX or binary, is
// refused at once with the box that names it; the radio is not touched.
TEST_F(DspLoadTest, WhatIsNoFirmwareFileIsRefusedAtOnce) {
    struct Case {
        const char* what;
        bool hex;
        std::string name;
        std::function<void(const std::string& path)> plant;
    };
    auto pipe = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };  // no writer
    auto device = [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); };
    auto oversized = [](const std::string& p) {
        std::ofstream(p, std::ios::binary) << ":00000001FF\n";
        ASSERT_EQ(::truncate(p.c_str(), (off_t(16) << 20) + 1), 0);
    };
    const Case cases[] = {
        {"a pipe as the HEX firmware file", true, "hdsp0240.hex", pipe},
        {"a pipe as the binary boot file", false, "tboot0101.bin", pipe},
        {"a device as the HEX boot file", true, "tboot0101.hex", device},
        {"a device as the binary firmware file", false, "hdsp0240.bin", device},
        {"a HEX data table over 16 MiB", true, "dtbl0138.hex", oversized},
        {"a binary firmware file over 16 MiB", false, "hdsp0240.bin", oversized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files(c.hex);
        const std::string path = Globals::m_FolderPath + c.name;
        std::filesystem::remove(path);
        c.plant(path);
        Globals::m_LoadDataTable = true;
        report.messages.clear();
        sim.ClearLogs();
        EXPECT_FALSE(DSPLoader::Load2());
        EXPECT_EQ(report.messages, std::vector<std::string>{"The firmware file \"" + c.name +
                                                            "\" is missing or cannot be read. Nothing was "
                                                            "sent to the Q7."});
        ExpectRadioUntouched();
        std::filesystem::remove(path);
    }
}

TEST_F(DspLoadTest, GarbledAndLostBlocksAreRecovered) {
    platform::SetTimeScale(0.01);
    Files(true);
    Globals::m_LoadDataTable = true;
    loaders.GarbleBlock(3);
    loaders.LoseByte(40);
    ASSERT_TRUE(DSPLoader::Load2()) << (report.messages.empty() ? "" : report.messages[0]);
    EXPECT_EQ(loaders.DspBoot('D'), boot);
    EXPECT_EQ(loaders.DspData('D'), Cat(firmware, table));
    int resynchronised = 0;
    for (const auto& s : report.status)
        if (s.first.rfind("Resynchronized at block ", 0) == 0) ++resynchronised;
    EXPECT_EQ(resynchronised, 2);
}

// Against a silent radio every block waits 2 s and its resynchronisation sends 120 ";", waiting
// 120 ticks for each (here scaled down to the least the loader takes, 3 ticks); the closing
// block is tried the same way. Unscaled that is about 8 minutes; here about half a minute.
TEST_F(DspLoadTest, ARadioThatGoesSilentEndsTheLoadInBoundedTime) {
    platform::SetTimeScale(0.01);
    Files(false);
    loaders.SilentAfterFrames(2);
    const int64_t start = NowMs();
    EXPECT_FALSE(DSPLoader::Load2());
    EXPECT_LT(NowMs() - start, 90000);
    EXPECT_TRUE(report.HasProgress("Waiting for MCU reset to complete"));
    EXPECT_FALSE(report.HasStatus("DSP1 firmware load is complete"));
    EXPECT_FALSE(RadioLink::Busy());
    EXPECT_EQ(report.labelHistory.back(), Globals::m_strDspRevision);
}

TEST_F(DspLoadTest, AnUnreadableRevisionIsAMismatch) {
    Files(false);
    loaders.SetRevisionAfterLoad('D', -1);
    sim.SetRevisionReply('D', "RVD2.4;");
    radiotest::MsgBoxRecorder boxes;
    EXPECT_FALSE(DSPLoader::Load2());
    EXPECT_EQ(Globals::m_strDspRevision, "N/A");
    ASSERT_EQ(report.messages.size(), 1u);
    EXPECT_EQ(report.messages[0],
              "Downloaded DSP1 revision \"02.40\". Radio responded with revision \"99.99\"");
    EXPECT_TRUE(report.HasStatus("DSP1 verification failed"));
    EXPECT_TRUE(report.HasProgress(" verification failed "));
    EXPECT_EQ(report.labelHistory.back(), "N/A");
}

}  // namespace
