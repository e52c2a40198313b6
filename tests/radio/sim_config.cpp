// Configuration save and restore end to end against the simulated radio, below MCU firmware
// 3.83 (byte commands in hidden command mode) and from 3.83 (block commands).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ConfigTestFiles.h"
#include "RadioTestSupport.h"
#include "SimConfigFeatures.h"
#include "app/AppReporter.h"
#include "platform/LocalTime.h"
#include "platform/Services.h"
#include "radio/ConfigDialogs.h"
#include "radio/ConfigRestore.h"
#include "radio/ConfigSave.h"
#include "support/ChildTest.h"

namespace cfg = SaveRestoreQ7Config;
using CmdList = std::vector<std::string>;

namespace {

constexpr int kSerial = 1234;

int CountOf(const CmdList& cmds, const std::string& prefix) {
    return int(std::count_if(cmds.begin(), cmds.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

bool AnyOf(const CmdList& cmds, const std::string& prefix) { return CountOf(cmds, prefix) > 0; }

std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

void WriteFile(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

// Fixture parameter: the radio's MCU firmware revision.
class ConfigSim : public radiotest::SimRadioTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        SimRadioTest::SetUp();
        // Shortens the MCU restart wait and the exchanges' time-outs (the radio's reset too).
        platform::SetTimeScale(0.02);
        AssumeMain(Revision());
        cfgtest::PrepareConfigRadio(sim, Revision(), kSerial);
        platform::SetMsgBoxHook([this](const std::string& t) { messages.push_back(t); });
        platform::SetLocalNowForTesting(QDateTime(QDate(2016, 11, 20), QTime(15, 30, 45)));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        platform::SetMsgBoxHook({});
        platform::SetFileDialogHook({});
        platform::SetLocalNowForTesting(std::nullopt);
        cfg::AskRestoreDespiteSerialNumberHook = {};
        SimRadioTest::TearDown();
    }
    static int Revision() { return GetParam(); }
    std::string PathOf(const std::string& name) const { return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString(); }

    bool SaveAs(const std::string& name) {
        return cfg::Save([&](const std::string& suggested) {
            suggestedName = suggested;
            return name.empty() ? std::string() : PathOf(name);
        });
    }
    bool RestoreFrom(const std::string& path) {
        return cfg::Restore([&] { return path; });
    }
    std::vector<uint8_t> Bank(int bank) { return sim.EepromBytes(bank, 0, 256); }
    std::string AllMessages() const {
        std::string all;
        for (const auto& m : messages) all += m + " | ";
        return all;
    }
    // Changes every configuration byte in the radio (the bytes past the ranges are not
    // configuration and must be left alone).
    void Scramble() {
        for (const auto& r : cfgtest::kRanges)
            sim.SetEepromBytes(r.bank, r.first, std::vector<uint8_t>(size_t(r.last - r.first + 1), 0x55));
    }

    QTemporaryDir dir;
    std::vector<std::string> messages;
    std::string suggestedName;
};

TEST_P(ConfigSim, SaveChangeRestoreGivesBackEveryByte) {
    std::array<std::vector<uint8_t>, 4> original;
    for (int b = 0; b < 4; ++b) original[size_t(b)] = Bank(b);

    // Save: the extension is added to the name typed.
    ASSERT_TRUE(SaveAs("mine")) << AllMessages() << Log();
    EXPECT_EQ(suggestedName, "SN01234.20161120T153045.Q7Config");
    const std::string path = PathOf("mine.Q7Config");
    EXPECT_EQ(Globals::m_ConfigFolderPath, QDir(dir.path()).absolutePath().toStdString() + "/");
    EXPECT_NE(Log().find("Configuration was saved"), std::string::npos) << Log();
    EXPECT_TRUE(messages.empty()) << AllMessages();

    // The file: CR LF lines, the header, one line per byte as the radio holds it, and the
    // complement of the standard CRC-32 of the other lines.
    const std::string text = ReadFile(path);
    std::vector<std::string> lines;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "unended last line";
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 1025u);
    EXPECT_EQ(lines[0], "*Q7 Configuration saved on 2016/11/20 at 15:30:45");
    EXPECT_EQ(lines[4], "MCU Revision = " + Globals::m_strMcuRevision);
    EXPECT_EQ(lines[5], "Q7 Serial Number = 01234");
    size_t i = 6;
    for (const auto& r : cfgtest::kRanges)
        for (int a = r.first; a <= r.last; ++a, ++i)
            ASSERT_EQ(lines[i], cfgtest::Mem(r.bank, a, original[size_t(r.bank)][size_t(a)]));
    EXPECT_EQ(lines.back(), cfgtest::CrcLineFor(std::vector<std::string>(lines.begin(), lines.end() - 1)));

    CmdList cmds = Commands();
    ASSERT_GE(cmds.size(), 4u);
    EXPECT_EQ(CmdList(cmds.begin(), cmds.begin() + 4), (CmdList{"AI;", "Q7;", "AI0;", "TT0;"}));
    if (Revision() < 383) {
        EXPECT_EQ(CountOf(cmds, "LDPR00"), 2 * 1018);  // every byte read twice, each once
        EXPECT_FALSE(AnyOf(cmds, "ER"));
    } else {
        EXPECT_EQ(CountOf(cmds, "ER0"), 16);
        EXPECT_EQ(std::find(cmds.begin(), cmds.end(), "ER000040C0;") != cmds.end(), true);
        EXPECT_FALSE(AnyOf(cmds, "Q7H"));
    }
    EXPECT_EQ(cmds.back(), "AI1;");  // the radio's own settings back at the end
    EXPECT_EQ(sim.AutoInfo(), 1);
    EXPECT_EQ(sim.Q7Mode(), 1);

    // Change the radio, then restore.
    Scramble();
    sim.SetAutoInfo(2);
    sim.ClearLogs();
    ASSERT_TRUE(RestoreFrom(path)) << AllMessages() << Log();
    for (int b = 0; b < 4; ++b) EXPECT_EQ(Bank(b), original[size_t(b)]) << "bank " << b;
    EXPECT_NE(Log().find("Configuration was restored"), std::string::npos);
    EXPECT_TRUE(messages.empty()) << AllMessages();
    cmds = Commands();
    EXPECT_EQ(CmdList(cmds.begin(), cmds.begin() + 4), (CmdList{"AI;", "Q7;", "TT0;", "AI0;"}));
    EXPECT_EQ(CountOf(cmds, "LDD20000"), 1);
    if (Revision() < 383) {
        // Every byte is written, 255 included, and read back.
        EXPECT_EQ(CountOf(cmds, "LDPW"), 1018);
        EXPECT_FALSE(AnyOf(cmds, "EW"));
    } else {
        EXPECT_EQ(CountOf(cmds, "EW"), 16);
        EXPECT_FALSE(AnyOf(cmds, "LDPW"));
    }
    EXPECT_EQ(sim.AutoInfo(), 2);  // as the radio had it before the restore
}

TEST_P(ConfigSim, CorruptFilesAreRefusedBeforeTheRadioIsTouched) {
    auto body = cfgtest::BodyLines(kSerial);
    const std::string good = cfgtest::ValidFile(body);
    auto withLine = [&](size_t index, const std::string& line, bool newCrc) {
        auto b = body;
        b[index] = line;
        auto l = b;
        l.push_back(newCrc ? cfgtest::CrcLineFor(b) : cfgtest::CrcLineFor(body));
        return cfgtest::Join(l);
    };
    auto withoutLine = [&](size_t index) {
        auto b = body;
        b.erase(b.begin() + long(index));
        return cfgtest::ValidFile(b);
    };
    const struct {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"bad-crc", withLine(100, "MEM 000.094 = 000", false), "CRC compare failure"},
        {"truncated", good.substr(0, good.size() / 2), "incomplete"},
        {"out-of-range", withLine(100, "MEM 000.252 = 000", true), "not valid"},
        {"missing-address", withoutLine(100), "is missing"},
        {"wrong-serial", withLine(5, "Q7 Serial Number = 04321", true), "does not match"},
        {"not-config", "Dear diary,\r\nnothing to see here.\r\n", "incomplete"},
    };
    for (const auto& c : cases) {
        const std::string path = PathOf(std::string(c.name) + ".Q7Config");
        WriteFile(path, c.text);
        messages.clear();
        sim.ClearLogs();
        EXPECT_FALSE(RestoreFrom(path)) << c.name;
        EXPECT_TRUE(Commands().empty()) << c.name << ": " << Commands().front();
        EXPECT_NE(AllMessages().find(c.message), std::string::npos) << c.name << ": " << AllMessages();
        EXPECT_NE(Log().rfind("Configuration was not restored"), std::string::npos) << c.name;
    }
    // A name without the extension is refused before the file is read.
    const std::string other = PathOf("config.txt");
    WriteFile(other, good);
    messages.clear();
    EXPECT_FALSE(RestoreFrom(other));
    EXPECT_EQ(AllMessages(), "This is not a valid Q7Config file!\nRestore canceled. | ");
    EXPECT_TRUE(Commands().empty());
    // The radio still holds its configuration.
    for (int a = 0; a < 252; ++a) ASSERT_EQ(sim.Eeprom(0, a), cfgtest::PatternValue(0, a));
}

// A device, a pipe or an endless file chosen as the configuration file: refused with a message,
// in bounded time and memory, the radio untouched.
TEST_P(ConfigSim, WhatIsNoConfigurationFileIsRefusedUnreadOrAfterTheLimit) {
    ASSERT_EQ(symlink("/dev/zero", PathOf("zero.Q7Config").c_str()), 0);
    ASSERT_EQ(mkfifo(PathOf("pipe.Q7Config").c_str(), 0600), 0);  // no writer: opening it would wait
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.Q7Config"));
    WriteFile(PathOf("huge.Q7Config"), std::string((1 << 20) + 1, '\n'));
    WriteFile(PathOf("limit.Q7Config"), std::string(1 << 20, '\n'));
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"zero.Q7Config", "The configuration file could not be opened.\nIt is not a regular file."},
        {"pipe.Q7Config", "The configuration file could not be opened.\nIt is not a regular file."},
        {"folder.Q7Config", "The configuration file could not be opened.\nIt is a folder."},
        {"missing.Q7Config", "The configuration file could not be opened.\nNo such file or directory."},
        {"huge.Q7Config", "This is not a valid Q7Config file!\nRestore canceled."},
        // As large as may be: read, and refused for what it holds.
        {"limit.Q7Config",
         "The configuration file is incomplete.\n\nCannot restore Q7 from an incomplete configuration file."},
    };
    for (const auto& c : cases) {
        messages.clear();
        sim.ClearLogs();
        EXPECT_FALSE(RestoreFrom(PathOf(c.name))) << c.name;
        EXPECT_EQ(AllMessages(), c.message + " | ") << c.name;
        EXPECT_TRUE(Commands().empty()) << c.name;
        EXPECT_NE(Log().rfind("Configuration was not restored"), std::string::npos) << c.name;
    }
}

// A full disk: the save says why it failed in a box and in the log, and the earlier file is there
// byte for byte.
TEST_P(ConfigSim, AFullDiskKeepsTheEarlierFileAndSaysWhy) {
    if (const auto folder = testsupport::ChildArgument()) {
        testsupport::LimitFileSize(1000);  // the file is about 20 KB
        EXPECT_FALSE(cfg::Save([&](const std::string&) { return *folder + "/keep.Q7Config"; }));
        EXPECT_NE(Log().find("Configuration was not saved - The file could not be written: File too large."),
                  std::string::npos)
            << Log();
        EXPECT_EQ(
            AllMessages(),
            "The configuration file could not be written.\nFile too large.\n\nThe configuration was not "
            "saved. | ");
        return;
    }
    const std::string path = PathOf("keep.Q7Config");
    const std::string earlier = "*Q7 Configuration saved on 2015/01/01 at 00:00:00\r\nMEM 000.000 = 001\r\n";
    WriteFile(path, earlier);
    EXPECT_TRUE(testsupport::RunThisTestInChild(dir.path().toStdString()));
    EXPECT_EQ(ReadFile(path), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.Q7Config"});
}

TEST_P(ConfigSim, ARadioThatStopsAnsweringEndsTheSaveAndKeepsTheEarlierFile) {
    const std::string path = PathOf("keep.Q7Config");
    WriteFile(path, "earlier file\r\n");
    // Silent in the middle of the data (a few blocks, or a few hundred bytes).
    sim.SetSilentAfter(Revision() < 383 ? 300 : 8);
    EXPECT_FALSE(SaveAs("keep.Q7Config"));
    EXPECT_EQ(ReadFile(path), "earlier file\r\n");
    const std::string box = "*Unable to read EEPROM address ";
    const size_t at = AllMessages().find(box);
    ASSERT_NE(at, std::string::npos) << AllMessages();
    const std::string address = AllMessages().substr(at + box.size(), 7);  // "bbb.aaa"
    // The log says what failed: the radio gave no answer to the read of that address.
    const std::string why = Revision() < 383 ? "No valid answer from the Q7 to the read of EEPROM address "
                                             : "The Q7 did not answer the read of EEPROM address ";
    EXPECT_NE(Log().find("Configuration was not saved - " + why + address + "."), std::string::npos) << Log();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"keep.Q7Config"});  // no leftovers
    // The radio's settings were sent back (whether it heard them or not).
    const std::string written = Written();
    EXPECT_EQ(written.substr(written.size() - 8), "Q71;AI1;");
}

TEST_P(ConfigSim, ARadioThatStopsAnsweringEndsTheRestoreWithoutARestart) {
    ASSERT_TRUE(SaveAs("mine.Q7Config"));
    Scramble();
    sim.ClearLogs();
    sim.SetSilentAfter(Revision() < 383 ? 200 : 10);
    EXPECT_FALSE(RestoreFrom(PathOf("mine.Q7Config")));
    EXPECT_NE(AllMessages().find("The Q7 is not responding"), std::string::npos) << AllMessages();
    EXPECT_NE(AllMessages().find("The configuration was not completely restored."), std::string::npos);
    EXPECT_NE(Log().find("Configuration was not restored"), std::string::npos);
    EXPECT_EQ(Written().find("LDD20000;"), std::string::npos);
    const std::string written = Written();
    EXPECT_EQ(written.substr(written.size() - 8), "Q71;AI1;");
}

TEST_P(ConfigSim, AWriteThatDoesNotTakeIsRepeatedThenStopsTheRestore) {
    ASSERT_TRUE(SaveAs("mine.Q7Config"));
    const std::string path = PathOf("mine.Q7Config");

    // Taken at the second try: the restore completes.
    Scramble();
    if (Revision() < 383)
        q7sim::CorruptByteWrite(sim, 1, 17, 1);
    else
        q7sim::CorruptBlockWrite(sim, 1, 0, 17, 1);
    ASSERT_TRUE(RestoreFrom(path)) << AllMessages();
    for (const auto& r : cfgtest::kRanges)
        for (int a = r.first; a <= r.last; ++a) ASSERT_EQ(sim.Eeprom(r.bank, a), cfgtest::PatternValue(r.bank, a));

    // Never taken: the restore stops there, says where, and does not restart the radio.
    Scramble();
    messages.clear();
    sim.ClearLogs();
    if (Revision() < 383) {
        q7sim::CorruptByteWrite(sim, 2, 5, -1);
    } else {
        q7sim::RefuseBlockWrite(sim, 2, 0, -1);
    }
    EXPECT_FALSE(RestoreFrom(path));
    const int good = cfgtest::PatternValue(2, 5);
    char change[80];
    std::snprintf(change, sizeof change, "Could not change  EEPROM address 002.005 from %03d to %03d", good ^ 1, good);
    const std::string where = Revision() < 383 ? change : "Could not write EEPROM address 002.000";
    ASSERT_EQ(messages.size(), 1u) << AllMessages();
    EXPECT_EQ(messages[0].find(where), 0u) << messages[0];
    const CmdList cmds = Commands();
    EXPECT_FALSE(AnyOf(cmds, "LDD20000"));
    EXPECT_EQ(CountOf(cmds, Revision() < 383 ? "LDPW002.005" : "EW0200"), 3);
    EXPECT_FALSE(AnyOf(cmds, Revision() < 383 ? "LDPW002.006" : "EW0240"));
    EXPECT_NE(Log().rfind("Configuration was not restored"), std::string::npos);
}

// Firmware with the block commands (from 3.83) only.
class BlockConfigSim : public ConfigSim {};

TEST_P(BlockConfigSim, BlockReadsAreRepeatedFiveTimesInAWholeSave) {
    ASSERT_GE(Revision(), 383);
    // Five damaged replies, spread over the save: the file is still complete.
    sim.AddFault(q7sim::Fault::Corrupt("ER0", 5));
    ASSERT_TRUE(SaveAs("five.Q7Config")) << AllMessages();
    EXPECT_EQ(CountOf(Commands(), "ER0"), 16 + 5);
    // A sixth one ends the save with the block's address, and no file is left.
    sim.ClearFaults();
    sim.AddFault(q7sim::Fault::Corrupt("ER0", 6, 20));
    EXPECT_FALSE(SaveAs("six.Q7Config"));
    EXPECT_EQ(AllMessages(), "*Unable to read EEPROM address 000.000 | ");
    EXPECT_TRUE(ReadFile(PathOf("six.Q7Config")).empty());
}

// A file that cannot be made there, or that its user may not write, is known before the radio's
// memory is read: the radio is asked no more than when the save is cancelled in its dialog, the
// save says why in its box and in the log, and a file that is there is left byte for byte.
TEST_P(ConfigSim, AFileThatCannotBeMadeEndsTheSaveBeforeTheMemoryIsRead) {
    ASSERT_TRUE(QDir().mkdir(dir.filePath("folder.Q7Config")));
    const std::string earlier = "*Q7 Configuration saved on 2015/01/01 at 00:00:00\r\n";
    WriteFile(PathOf("protected.Q7Config"), earlier);
    ASSERT_EQ(chmod(PathOf("protected.Q7Config").c_str(), 0444), 0);
    ASSERT_EQ(symlink("protected.Q7Config", PathOf("linked.Q7Config").c_str()), 0);
    sim.ClearLogs();
    EXPECT_FALSE(SaveAs(""));
    const CmdList cancelled = Commands();
    const struct {
        const char* name;
        std::string path;
        std::string reason;
    } cases[] = {
        {"a folder that is not there", PathOf("missing/new.Q7Config"), "No such file or directory."},
        {"a folder in the file's place", PathOf("folder.Q7Config"), "It is a folder."},
        {"a write-protected file", PathOf("protected.Q7Config"), "It is write-protected."},
        {"a link to a write-protected file", PathOf("linked.Q7Config"), "It is write-protected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearLogs();
        messages.clear();
        EXPECT_FALSE(cfg::Save([&](const std::string&) { return c.path; }));
        EXPECT_NE(Log().find("Configuration was not saved - Cannot create the file: " + c.reason),
                  std::string::npos)
            << Log();
        EXPECT_EQ(AllMessages(), "The configuration file could not be written.\n" + c.reason +
                                     "\n\nThe configuration was not saved. | ");
        EXPECT_EQ(Commands(), cancelled);
    }
    EXPECT_EQ(ReadFile(PathOf("protected.Q7Config")), earlier);
    struct stat st {};
    ASSERT_EQ(lstat(PathOf("linked.Q7Config").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(lstat(PathOf("protected.Q7Config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// A configuration file kept as a link in another folder (or a chain of links, or a link that names
// no file yet): the save writes the file the link names and the link stays.
TEST_P(ConfigSim, ASaveToALinkWritesTheFileItNames) {
    QTemporaryDir elsewhere;
    const std::string other = elsewhere.path().toStdString();
    WriteFile(other + "/kept.Q7Config", "earlier\r\n");
    ASSERT_EQ(symlink((other + "/kept.Q7Config").c_str(), PathOf("kept.Q7Config").c_str()), 0);
    ASSERT_EQ(symlink("kept.Q7Config", PathOf("chain.Q7Config").c_str()), 0);
    ASSERT_EQ(symlink((other + "/new.Q7Config").c_str(), PathOf("new.Q7Config").c_str()), 0);
    const struct {
        const char* link;
        std::string file;
    } cases[] = {
        {"kept.Q7Config", other + "/kept.Q7Config"},
        {"chain.Q7Config", other + "/kept.Q7Config"},
        {"new.Q7Config", other + "/new.Q7Config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_TRUE(SaveAs(c.link)) << AllMessages() << Log();
        EXPECT_TRUE(messages.empty()) << AllMessages();
        const std::string saved = ReadFile(c.file);
        EXPECT_EQ(saved.rfind("*Q7 Configuration saved on 2016/11/20", 0), 0u) << saved.substr(0, 80);
        EXPECT_NE(saved.find("MEM 003.253 = "), std::string::npos);
        struct stat st {};
        ASSERT_EQ(lstat(PathOf(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"chain.Q7Config", "kept.Q7Config", "new.Q7Config"}));
    EXPECT_EQ(QDir(QString::fromStdString(other)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"kept.Q7Config", "new.Q7Config"}));
}

TEST_P(ConfigSim, OutsideMainFirmwareNothingIsSaved) {
    Globals::m_FirmwareStatus = "BootLoader";
    EXPECT_FALSE(SaveAs("boot"));
    EXPECT_EQ(suggestedName, "20161120T153045.Q7Config");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_NE(Log().find("Configuration was not saved - The Q7 is not running its main firmware."),
              std::string::npos)
        << Log();
}

TEST_P(ConfigSim, CancelledSaveSendsTheSettingsBackAndWritesNothing) {
    sim.ClearLogs();
    EXPECT_FALSE(SaveAs(""));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    const CmdList cmds = Commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back(), "AI1;");
    EXPECT_EQ(Log().find("Configuration was"), std::string::npos);
}

// The Configuration tab's buttons, in the main window with the application's reporter.
class ConfigButtons : public ConfigSim {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        ConfigSim::SetUp();
        AppReporter::Install();
    }
};

TEST_P(ConfigButtons, TheButtonsRunSaveAndRestoreThroughTheFileDialogs) {
    Window1* w = Window1::Instance();
    ASSERT_NE(w->SaveConfigButton, nullptr);
    std::string asked;
    platform::SetFileDialogHook([&](platform::FileDialogKind kind, const std::string& title, const std::string&,
                                    const std::string&) -> std::string {
        asked += title + ";";
        if (kind == platform::FileDialogKind::Save) return PathOf("viaButton");
        return PathOf("viaButton.Q7Config");
    });
    w->SaveConfigButton_Action();
    ASSERT_FALSE(ReadFile(PathOf("viaButton.Q7Config")).empty());
    Scramble();
    w->RestoreConfigButton_Action();
    EXPECT_EQ(sim.Eeprom(3, 253), cfgtest::PatternValue(3, 253));
    EXPECT_EQ(asked, "Save As;Select Q7Config file;");
    if (w->TabPanel1) {
        EXPECT_TRUE(w->TabPanel1->Enabled());
    }
}

std::string McuName(const ::testing::TestParamInfo<int>& p) { return "Mcu" + std::to_string(p.param); }

INSTANTIATE_TEST_SUITE_P(Firmware, ConfigSim, ::testing::Values(382, 452), McuName);
INSTANTIATE_TEST_SUITE_P(Firmware, ConfigButtons, ::testing::Values(382, 452), McuName);
INSTANTIATE_TEST_SUITE_P(Firmware, BlockConfigSim, ::testing::Values(452), McuName);

}  // namespace
