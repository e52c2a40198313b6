#pragma once
// Shared pieces of the firmware loader tests: the simulated-radio fixture with the radio's load
// protocols and a firmware folder of our own test files, and the images those files describe,
// computed here independently of the loaders.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "HexFiles.h"
#include "SimLoaders.h"
#include "Simulator.h"
#include "app/Globals.h"
#include "app/RevisionedFilename.h"
#include "firmware/loaders/FirmwareRevisions.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "radio/RadioTestSupport.h"

namespace loadertest {

using hexfiles::Bytes;

// The big-endian 16-bit words of the bytes from `from` on (an even count), added modulo 65536.
inline uint16_t WordSum(const Bytes& bytes, size_t from = 0) {
    uint16_t sum = 0;
    for (size_t i = from; i + 1 < bytes.size(); i += 2) sum = uint16_t(sum + bytes[i] * 256 + bytes[i + 1]);
    return sum;
}

// An MCU image from 0x0800 of `blocks` 64-byte blocks. With zeroFirstWord the file leaves its
// checksum word 0 for the loader to compute; otherwise the file carries a word that makes all
// image words add up to 0.
inline Bytes McuImage(size_t blocks, unsigned seed, bool zeroFirstWord = true) {
    Bytes image = hexfiles::Pattern(blocks * 64, seed);
    image[0] = image[1] = 0;
    if (!zeroFirstWord) {
        uint16_t word = uint16_t(65536 - WordSum(image, 2));
        if (word == 0) {  // make the word non-zero by changing a later byte
            image[3] = uint8_t(image[3] + 1);
            word = 0xFFFF;
        }
        image[0] = uint8_t(word >> 8);
        image[1] = uint8_t(word);
    }
    return image;
}

// What the radio must hold after loading `image`: the checksum word in place of a zero first word.
inline Bytes McuExpected(Bytes image) {
    if (image[0] == 0 && image[1] == 0) {
        const uint16_t word = uint16_t(65536 - WordSum(image, 2));
        image[0] = uint8_t(word >> 8);
        image[1] = uint8_t(word);
    }
    return image;
}

inline std::string McuHex(const Bytes& image) {
    auto lines = hexfiles::DataRecords(0x0800, image, 16);
    lines.push_back(hexfiles::Eof());
    return hexfiles::Join(lines);
}

// A front-panel file: records of 16 bytes from 0x40 on and the check record at 0xFF00, plus a
// record below 0x40 that the load leaves out.
struct FpfFile {
    std::string text;
    Bytes expected;  // what the radio must hold: every record sent, the check word in place
};

inline FpfFile MakeFpf(size_t records, unsigned seed) {
    FpfFile f;
    std::vector<std::string> lines = hexfiles::DataRecords(0x0000, hexfiles::Pattern(16, seed + 1), 16);
    const Bytes body = hexfiles::Pattern(records * 16, seed);
    auto data = hexfiles::DataRecords(0x0040, body, 16);
    lines.insert(lines.end(), data.begin() + 1, data.end());  // the extended address record once
    Bytes check = hexfiles::Pattern(16, seed + 2);
    check[14] = check[15] = 0;  // where the load puts the check word
    lines.push_back(hexfiles::Record(0, 0xFF00, check));
    lines.push_back(hexfiles::Eof());
    f.text = hexfiles::Join(lines);
    f.expected = body;
    const uint16_t word = uint16_t(65536 - WordSum(body) - WordSum(check));
    check[14] = uint8_t(word >> 8);
    check[15] = uint8_t(word);
    f.expected.insert(f.expected.end(), check.begin(), check.end());
    return f;
}

// Records of `size` bytes holding `data` (DSP files are sent record by record, addresses unused).
inline std::string DataHex(const Bytes& data, size_t size = 16) {
    auto lines = hexfiles::DataRecords(0, data, size);
    lines.push_back(hexfiles::Eof());
    return hexfiles::Join(lines);
}

inline void ResetLoaderGlobals() {
    Globals::m_FirmwareStatus = "Main";
    Globals::m_dwBaudRate = 38400;
    Globals::m_dwMcuRevision = 452;
    Globals::m_strMcuRevision = "04.52";
    Globals::m_dwDspRevision = 231;
    Globals::m_strDspRevision = "02.31";
    Globals::m_dwauxRevision = 231;
    Globals::m_strauxRevision = "02.31";
    Globals::m_dwFpfRevision = 122;
    Globals::m_strFpfRevision = "01.22";
    Globals::m_Verbose = true;
    Globals::m_TraceMode = false;
    Globals::m_LoadDataTable = false;
    RevisionedFilename::m_strpath = "-";
    RevisionedFilename::m_mstrPath = "-";
    RevisionedFilename::m_mbstrpath = "-";
    RevisionedFilename::m_tstrpath = "-";
    RevisionedFilename::m_dstrPath = "-";
    RevisionedFilename::m_astrPath = "-";
    RevisionedFilename::m_dtstrpath = "-";
    RevisionedFilename::m_fstrpath = "-";
    FirmwareRevisions::hMcuRevision.clear();
    FirmwareRevisions::hMcuRevisionB.clear();
    for (auto part : {Report::FirmwarePart::MCU, Report::FirmwarePart::FPF, Report::FirmwarePart::DSP1,
                      Report::FirmwarePart::DSP2})
        FirmwareRevisions::SetAvailable(part, "missing");
}

// A simulated radio with its load protocols on the radio link's port, a firmware folder, the
// radio in main firmware at 38400 bit/s, and the long fixed waits of the protocols shortened.
// What the engines report is in `report`.
class LoaderSimTest : public radiotest::SimRadioTest {
protected:
    q7sim::SimLoaders loaders{sim};
    QTemporaryDir folder;

    void SetUp() override {
        SimRadioTest::SetUp();
        // The loader tests let silent waits take their (scaled) time.
        sim.SetWithheldReplyHook(nullptr);
        ResetLoaderGlobals();
        Globals::m_FolderPath = folder.path().toStdString() + "/";
        platform::SetTimeScale(0.05);
    }

    void Write(const std::string& name, const std::string& text) {
        hexfiles::WriteFile(Globals::m_FolderPath + name, text);
    }
    void WriteBinary(const std::string& name, const Bytes& bytes) {
        hexfiles::WriteBytes(Globals::m_FolderPath + name, bytes);
    }
    static int64_t NowMs() { return platform::Microseconds() / 1000; }
};

// The firmware folder holds a newer file of every part (MCU 4.60, FPF 1.30, DSP 3.10 with its
// boot loader and table) and the radio, once OlderRadio has set it, runs older main firmware: what
// a "Send All Firmware To Q7" finds before it loads every part. The loads leave the radio at the
// folder's revisions. The line runs at its rate both ways.
class AllFirmwareSimTest : public LoaderSimTest {
protected:
    Bytes mcu;
    FpfFile fpf;
    Bytes boot, dsp1, dsp2, table;

    // `seed` makes each test file's images its own.
    explicit AllFirmwareSimTest(unsigned seed)
        : mcu(McuImage(16, seed)),
          fpf(MakeFpf(24, seed + 1)),
          boot(hexfiles::Pattern(96 * 3 + 17, seed + 2)),
          dsp1(hexfiles::Pattern(700, seed + 3)),
          dsp2(hexfiles::Pattern(500, seed + 4)),
          table(hexfiles::Pattern(300, seed + 5)) {}

    void SetUp() override {
        LoaderSimTest::SetUp();
        Write("hmcu0460.hex", McuHex(mcu));
        Write("hfpf0130.hex", fpf.text);
        Write("tboot0102.hex", DataHex(boot));
        Write("hdsp0310.hex", DataHex(dsp1));
        Write("haux0310.hex", DataHex(dsp2));
        Write("dtbl0138.hex", DataHex(table));
        Write("Q7VuridudVersionInfo.txt", "OSX_M=0.9;\n");
        loaders.SetRevisionAfterLoad('M', 460);
        loaders.SetRevisionAfterLoad('F', 130);
        loaders.SetRevisionAfterLoad('D', 310);
        loaders.SetRevisionAfterLoad('A', 310);
        // The line at its rate both ways, as a real serial line is.
        sim.SetPacing(true, true);
    }

    // The radio as it was before the send: main firmware with the older revisions.
    void OlderRadio() {
        sim.SetMode(q7sim::FirmwareMode::Main);
        sim.SetRevision('M', 452);
        sim.SetRevision('F', 122);
        sim.SetRevision('D', 231);
        sim.SetRevision('A', 231);
    }
};

}  // namespace loadertest
