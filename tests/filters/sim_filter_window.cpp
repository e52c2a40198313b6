// The crystal filter window end to end against the simulated radio, opened by the Configuration
// tab's button: what it reads on each firmware path, the receiver switch, writing every kind of
// field for both receivers, the rules that refuse a set, and every way a read or a write can end
// (a silent, refusing or garbling radio, Cancel, Escape or the close box in the middle).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMainWindow>
#include <QTest>
#include <algorithm>
#include <set>

#include "FilterTestSupport.h"
#include "SimConfigFeatures.h"

using filtertest::ClearFilterCaches;
using filtertest::FilterWindowTest;
using q7sim::Fault;
using q7sim::SimFilterSet;

namespace {

const char* const kUnableToRead = "Unable to read Q7 crystal filter configuration";
const char* const kProblemUpdating = "There was a problem updating filters";

void Click(platform::Control* c) {
    if (auto* b = qobject_cast<QAbstractButton*>(c->widget())) b->click();
}

// The user types into a field and leaves it.
void Type(platform::TextField* field, const std::string& text) {
    field->SetText(text);
    if (field->LostFocus) field->LostFocus();
}

// Addresses of bank `bank` read with "LDPR", each once however often it was read, in order.
std::vector<int> ByteReads(const std::vector<std::string>& cmds, int bank) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "LDPR%03d.", bank);
    std::vector<int> out;
    for (const auto& c : cmds)
        if (c.rfind(prefix, 0) == 0 && (out.empty() || out.back() != std::stoi(c.substr(8, 3))))
            out.push_back(std::stoi(c.substr(8, 3)));
    return out;
}

std::vector<int> MainFilterAddresses() {
    std::vector<int> a;
    for (int f = 0; f < 5; ++f) a.insert(a.end(), {f, 10 + f, 32 + f});
    for (int m = 0; m < 6; ++m) a.push_back(20 + m);
    return a;
}

std::vector<int> SubFilterAddresses() {
    std::vector<int> a;
    for (int f = 0; f < 5; ++f) a.insert(a.end(), {5 + f, 15 + f, 37 + f});
    for (int m = 0; m < 6; ++m) a.push_back(26 + m);
    return a;
}

// The commands that change the radio: writes and the restart, in order.
std::vector<std::string> Writes(const std::vector<std::string>& cmds) {
    std::vector<std::string> out;
    for (const auto& c : cmds)
        if (c.rfind("EW", 0) == 0 || c.rfind("LDPW", 0) == 0 || c.rfind("LDD2", 0) == 0) out.push_back(c);
    return out;
}

std::string BlockWrite(int bank, int address, const std::vector<uint8_t>& data) {
    int sum = bank + address + int(data.size());
    std::string text = "EW" + q7sim::Simulator::Hex2(unsigned(bank)) +
                       q7sim::Simulator::Hex2(unsigned(address)) +
                       q7sim::Simulator::Hex2(unsigned(data.size()));
    for (uint8_t b : data) {
        text += q7sim::Simulator::Hex2(b);
        sum += b;
    }
    return text + q7sim::Simulator::Hex2(unsigned((256 - sum % 256) % 256)) + ";";
}

class FilterWindow : public FilterWindowTest {
protected:
    radiotest::MsgBoxRecorder boxes;
};

// ---- Reading ---------------------------------------------------------------------------------

TEST_F(FilterWindow, From383TheOpeningReadsTheBlockAndTheTransmitBytesOnceAndShowsTheMainReceiver) {
    sim.ClearLogs();
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        const auto cmds = Commands();
        std::vector<std::string> blockReads;
        for (const auto& c : cmds) {
            if (c.rfind("ER", 0) == 0) blockReads.push_back(c);
            // Besides the block reads only the option byte is read.
            if (c.rfind("LDPR", 0) == 0) {
                EXPECT_EQ(c, "LDPR000.015;");
            }
        }
        EXPECT_EQ(blockReads,
                  (std::vector<std::string>{"ER03002AD3;", "ER002D01D2;", "ER002601D9;", "ER005C01A3;"}));
        EXPECT_TRUE(w.Main->Value());
        EXPECT_FALSE(w.SubRX->Value());
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "13.00");
        EXPECT_EQ(w.FLBandwidth[2]->Text(), "2.70");
        EXPECT_EQ(w.FLOffset[2]->Text(), "-0.27");
        EXPECT_EQ(w.FLOffset[0]->Text(), " 0.00");
        EXPECT_EQ(w.FLGain[4]->Text(), "5");
        for (int i = 0; i < 5; ++i) EXPECT_EQ(w.FLcwEnable[size_t(i)]->Value(), i >= 2) << i;
        EXPECT_TRUE(w.FLtxCW[2]->Value());
        EXPECT_TRUE(w.FLtxSSB[2]->Value());
        EXPECT_TRUE(w.FLtxAM[1]->Value());
        EXPECT_TRUE(w.FLtxFM->Value());
        EXPECT_TRUE(w.ReceiverCanvas->Enabled());
        EXPECT_FALSE(w.Apply->Enabled());

        // Switching shows the caches: the radio hears nothing more.
        sim.ClearLogs();
        Click(w.SubRX);
        EXPECT_TRUE(w.SubRX->Value());
        EXPECT_EQ(w.m_iReceiver, 1);
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "2.70");
        EXPECT_EQ(w.FLBandwidth[3]->Text(), "0.00");
        EXPECT_FALSE(w.FLtxCW[0]->Visible());
        Click(w.Main);
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "13.00");
        EXPECT_TRUE(w.FLtxCW[0]->Visible());
        EXPECT_TRUE(Commands().empty());
    }));
    EXPECT_EQ(boxes.Count(), 0);
    EXPECT_TRUE(Window1::Instance()->EditFiltersButton->Enabled());

    // A new opening reads the radio again.
    sim.ClearLogs();
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        EXPECT_FALSE(CommandsStartingWith("ER03002AD3;").empty());
        EXPECT_TRUE(w.m_filtersRead);
    }));
}

TEST_F(FilterWindow, Below383EverySwitchReadsItsReceiverByteByByte) {
    UseRevision(382);
    sim.ClearLogs();
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        auto cmds = Commands();
        EXPECT_TRUE(CommandsStartingWith("ER").empty());
        EXPECT_EQ(ByteReads(cmds, 3), MainFilterAddresses());
        EXPECT_EQ(ByteReads(cmds, 0), (std::vector<int>{15, 38, 45, 92}));
        EXPECT_EQ(w.FLBandwidth[1]->Text(), "6.00");
        EXPECT_TRUE(w.FLtxAM[1]->Value());

        sim.ClearLogs();
        Click(w.SubRX);
        cmds = Commands();
        EXPECT_EQ(ByteReads(cmds, 3), SubFilterAddresses());
        EXPECT_TRUE(ByteReads(cmds, 0).empty()) << "no transmit bytes for the sub receiver";
        EXPECT_EQ(w.FLGain[2]->Text(), "4");

        sim.ClearLogs();
        Click(w.Main);
        cmds = Commands();
        EXPECT_EQ(ByteReads(cmds, 3), MainFilterAddresses());
        EXPECT_EQ(ByteReads(cmds, 0), (std::vector<int>{38, 45, 92}));
        Settle();
        EXPECT_FALSE(sim.HiddenMode());
    }));
    EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(FilterWindow, WithoutTheSubReceiverOnlyTheMainReceiverCanBeShown) {
    sim.SetSubReceiverFitted(false);
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        EXPECT_TRUE(w.Main->Value());
        EXPECT_FALSE(w.ReceiverCanvas->Enabled());
        Click(w.SubRX);
        EXPECT_FALSE(w.SubRX->Value());
        EXPECT_EQ(w.m_iReceiver, 0);
        w.FLcwEnable[0]->SetValue(true);
        EXPECT_TRUE(w.Apply->Enabled());
        EXPECT_FALSE(w.ReceiverCanvas->Enabled());
    }));
}

TEST_F(FilterWindow, AnUnreadableOptionIsToldAndLeavesTheWindowEmpty) {
    sim.AddFault(Fault::NoReply("LDPR000.015"));
    sim.ClearLogs();
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kUnableToRead});
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(w.FLBandwidth[size_t(i)]->Text(), "0");
            EXPECT_EQ(w.FLOffset[size_t(i)]->Text(), "0");
            EXPECT_EQ(w.FLGain[size_t(i)]->Text(), "0");
        }
        EXPECT_FALSE(w.Main->Value());
        EXPECT_FALSE(w.SubRX->Value());
        EXPECT_FALSE(w.ReceiverCanvas->Enabled());
        EXPECT_FALSE(w.m_fInitialized);
        EXPECT_TRUE(CommandsStartingWith("ER").empty());
        // Nothing was read: Ok only closes the window.
        sim.ClearLogs();
        Click(w.Ok);
        EXPECT_TRUE(w.IsClosed());
        EXPECT_TRUE(Commands().empty());
    }));
    EXPECT_EQ(boxes.Count(), 1);
}

// Every way the opening's exchange can fail, on both firmware paths: a radio switched off, a
// reply to one of the questions before hidden command mode lost, a read unanswered or garbled,
// the radio going off in the middle. Each ends in the one box, with the window open, every field
// at zero, nothing ticked and nothing that could be written.
class FilterWindowOpeningFails : public FilterWindowTest, public ::testing::WithParamInterface<int> {
protected:
    radiotest::MsgBoxRecorder boxes;
};

TEST_P(FilterWindowOpeningFails, EveryFailedReadIsToldInTheBox) {
    const bool block = GetParam() >= 383;
    const struct {
        const char* name;
        std::function<void()> fault;
        bool onlyAutoInfoHeard;  // the radio heard "AI;" and nothing more
    } cases[] = {
        {"switched off", [&] { sim.SetPresent(false); }, true},
        {"its reply to AI; lost", [&] { sim.AddFault(Fault::NoReply("AI", 1)); }, true},
        {"its reply to Q7; lost", [&] { sim.AddFault(Fault::NoReply("Q7", 1)); }, false},
        {"the option read unanswered", [&] { sim.AddFault(Fault::NoReply("LDPR000.015")); }, false},
        {"the option read garbled", [&] { sim.AddFault(Fault::Corrupt("LDPR000.015", -1, 11)); }, false},
        {"the filter read unanswered", [&] { sim.AddFault(Fault::NoReply(block ? "ER0300" : "LDPR003.")); },
         false},
        {"the filter read garbled",
         [&] { sim.AddFault(block ? Fault::Corrupt("ER0300", -1, 20) : Fault::Corrupt("LDPR003.", -1, 11)); },
         false},
        {"a transmit position unanswered",
         [&] { sim.AddFault(Fault::NoReply(block ? "ER002D" : "LDPR000.045")); }, false},
        {"a transmit position garbled",
         [&] {
             sim.AddFault(block ? Fault::Corrupt("ER002D", -1, 9) : Fault::Corrupt("LDPR000.045", -1, 11));
         },
         false},
        {"switched off during the filter read",
         [&] { sim.SwitchOffAtCommand(block ? "ER0300" : "LDPR003.010"); }, false},
    };
    UseRevision(GetParam());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        sim.SetPresent(true);
        sim.SetHiddenMode(false);
        ClearFilterCaches();
        Settle();
        sim.ClearLogs();
        c.fault();
        const int before = boxes.Count();
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            std::string heard;
            for (const auto& cmd : sim.Commands()) heard += cmd;
            ASSERT_EQ(boxes.Count(), before + 1) << "the radio heard " << heard;
            EXPECT_EQ(boxes.Texts().back(), kUnableToRead);
            EXPECT_FALSE(w.IsClosed());
            for (size_t i = 0; i < 5; ++i) {
                for (const auto* field : {w.FLBandwidth[i], w.FLOffset[i], w.FLGain[i]}) {
                    const std::string t = field->Text();
                    EXPECT_TRUE(t == "0" || t == "0.00" || t == " 0.00") << field->Name() << i << ": " << t;
                }
                for (int64_t m = 0; m < 6; ++m) EXPECT_FALSE(w.IsCheckedEnable(int64_t(i), m)) << i << m;
            }
            EXPECT_FALSE(w.m_fInitialized);
            EXPECT_FALSE(w.Apply->Enabled());
            if (c.onlyAutoInfoHeard) {
                EXPECT_EQ(Written(), "AI;");
            }
            // Nothing read is written: Ok only closes the window.
            sim.ClearFaults();
            sim.SetPresent(true);
            sim.ClearLogs();
            w.FLcwEnable[1]->SetValue(true);
            Click(w.Ok);
            EXPECT_TRUE(w.IsClosed());
            EXPECT_TRUE(Writes(Commands()).empty());
        }));
        EXPECT_EQ(boxes.Count(), before + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, FilterWindowOpeningFails, ::testing::Values(452, 380),
                         [](const auto& info) { return "Mcu" + std::to_string(info.param); });

TEST_F(FilterWindow, AFailedBlockReadIsToldOnceAndNothingCanBeWritten) {
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {
        {"silent", Fault::NoReply("ER0300")},
        {"garbled", Fault::Corrupt("ER0300", -1, 20)},
        {"cut short", Fault::DropBytes(2, "ER0300", -1, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        sim.AddFault(c.fault);
        const int before = boxes.Count();
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), kUnableToRead);
            EXPECT_EQ(w.FLBandwidth[0]->Text(), "0.00");
            EXPECT_EQ(w.FLOffset[0]->Text(), " 0.00");
            EXPECT_EQ(w.FLGain[0]->Text(), "0");
            EXPECT_TRUE(w.FLtxCW[0]->Value());
            EXPECT_TRUE(w.FLtxSSB[0]->Value());
            EXPECT_TRUE(w.FLtxAM[0]->Value());
            EXPECT_TRUE(w.FLtxFM->Value());
            EXPECT_FALSE(w.m_filtersRead);
            EXPECT_FALSE(w.Apply->Enabled());
            EXPECT_FALSE(w.IsClosed());
            // The cleared controls are never written: Ok only closes the window.
            sim.ClearLogs();
            w.FLcwEnable[1]->SetValue(true);
            Click(w.Ok);
            EXPECT_TRUE(w.IsClosed());
            EXPECT_TRUE(Writes(Commands()).empty());
        }));
        EXPECT_EQ(boxes.Count(), before + 1);
    }
}

TEST_F(FilterWindow, Below383AFailedSwitchLeavesNothingToWrite) {
    UseRevision(382);
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        w.FLGain[0]->SetText("3");
        sim.AddFault(Fault::NoReply("LDPR003.006"));
        Click(w.SubRX);
        ASSERT_EQ(boxes.Texts(), std::vector<std::string>{kUnableToRead});
        EXPECT_FALSE(w.m_fInitialized);
        EXPECT_FALSE(w.Apply->Enabled());
        sim.ClearFaults();
        sim.ClearLogs();
        Click(w.Ok);
        EXPECT_TRUE(w.IsClosed());
        EXPECT_TRUE(Writes(Commands()).empty());
    }));
}

// ---- Writing ---------------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    int revision;
    int receiver;
    std::vector<std::string> writes;  // the writes and the restart, in order
};

// Every kind of field changed, for each receiver on each firmware path; the radio ends up holding
// exactly the set the user made, and the window shows it again afterwards.
TEST_F(FilterWindow, ApplyWritesEveryKindOfFieldForBothReceiversOnBothPaths) {
    const SimFilterSet realistic = q7sim::RealisticFilterSet();
    SimFilterSet mainEdited = realistic;
    mainEdited.filters[0][3].bandwidth = 56;  // 2.80 kHz
    mainEdited.filters[0][4].offset = -50;
    mainEdited.filters[0][0].loss = 2;
    mainEdited.maps[0][1] = 0x0C;  // LSB on Filter 3 and 4
    mainEdited.txCW = 3;
    mainEdited.txSSB = 3;
    SimFilterSet subEdited = realistic;
    subEdited.filters[1][3] = {5, -10, 3};  // 0.25 kHz, -0.10 kHz, 3 dB
    subEdited.maps[1][0] = 0x0D;            // CW on Filter 1, 3 and 4

    const WriteCase cases[] = {
        {"main, block commands",
         452,
         0,
         {BlockWrite(3, 0, q7sim::FilterBlockBytes(mainEdited)), BlockWrite(0, 45, {3}),
          BlockWrite(0, 38, {3}), BlockWrite(0, 92, {1}), "LDD20000;"}},
        {"sub, block commands",
         452,
         1,
         {BlockWrite(3, 0, q7sim::FilterBlockBytes(subEdited)), BlockWrite(0, 45, {2}),
          BlockWrite(0, 38, {2}), BlockWrite(0, 92, {1}), "LDD20000;"}},
        {"main, byte commands",
         382,
         0,
         {"LDPW003.032.002;", "LDPW003.003.056;", "LDPW003.014.206;", "LDPW003.021.012;", "LDPW000.045.003;",
          "LDPW000.038.003;", "LDD20000;"}},
        {"sub, byte commands",
         382,
         1,
         {"LDPW003.008.005;", "LDPW003.018.246;", "LDPW003.040.003;", "LDPW003.026.013;", "LDD20000;"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q7sim::StoreFilterSet(sim, realistic);
        UseRevision(c.revision);
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            if (c.receiver == 1) {
                Click(w.SubRX);
                Type(w.FLBandwidth[3], "0.25");
                Type(w.FLOffset[3], "-0.10");
                Type(w.FLGain[3], "3");
                Click(w.FLcwEnable[3]);
            } else {
                Type(w.FLBandwidth[3], "2.8");
                Type(w.FLOffset[4], "-0.5");
                w.GainArrows[0]->Up();
                w.GainArrows[0]->Up();
                Click(w.FLlsbEnable[3]);
                Click(w.FLtxCW[3]);
                Click(w.FLtxSSB[3]);
            }
            EXPECT_TRUE(w.Apply->Enabled());
            EXPECT_FALSE(w.ReceiverCanvas->Enabled()) << "no switch with edits pending";
            sim.ClearLogs();
            std::set<std::string> notices;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] { notices.insert(BusyNotice()); });
            watch.start(1);
            Click(w.Apply);
            watch.stop();
            EXPECT_EQ(Writes(Commands()), c.writes);
            EXPECT_TRUE(notices.count("Waiting for reset..."));
            EXPECT_EQ(BusyNotice(), "") << "the notice is closed at the end";
            EXPECT_TRUE(w.Apply->Enabled());
            EXPECT_FALSE(w.IsChangedControl());
            EXPECT_TRUE(w.ReceiverCanvas->Enabled());
            EXPECT_EQ(w.m_iReceiver, c.receiver);
            if (c.receiver == 1) {
                EXPECT_EQ(w.FLBandwidth[3]->Text(), "0.25");
                EXPECT_TRUE(w.FLcwEnable[3]->Value());
            } else {
                EXPECT_EQ(w.FLBandwidth[3]->Text(), "2.80");
                EXPECT_EQ(w.FLGain[0]->Text(), "2");
                EXPECT_TRUE(w.FLtxSSB[3]->Value());
            }
            if (c.revision < 383) {
                // The window shows what it read back from the radio.
                EXPECT_FALSE(ByteReads(Commands(), 3).empty());
            }
            EXPECT_EQ(Globals::m_FirmwareStatus, "Main") << "the radio was sensed again";
        }));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_TRUE(q7sim::FilterSetOf(sim) == (c.receiver == 1 ? subEdited : mainEdited));
        EXPECT_FALSE(sim.HiddenMode());
    }
}

// The radio with an empty filter block (42 zero bytes, check pair D3) and every transmit byte 0:
// the user fills in Filter 1 and 2 and Ok writes exactly this block.
TEST_F(FilterWindow, OkWritesTheExampleBlockAndCloses) {
    sim.SetEepromBytes(3, 0, std::vector<uint8_t>(42, 0));
    for (int a : {38, 45, 92}) sim.SetEeprom(0, a, 0);
    sim.ClearLogs();
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "0.00");
        Type(w.FLBandwidth[0], "2.7");
        Type(w.FLBandwidth[1], "6");
        for (auto* box : {w.FLcwEnable[0], w.FLlsbEnable[0], w.FLusbEnable[0], w.FLamEnable[1]}) Click(box);
        Click(w.FLtxAM[1]);
        sim.ClearLogs();
        Click(w.Ok);
        EXPECT_TRUE(w.IsClosed());
    }));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(
        Writes(Commands()),
        (std::vector<std::string>{
            "EW03002A36780000000000000000000000000000000000000101010002000000000000000000000000000000000020;",
            "EW002D0100D2;", "EW00260100D9;", "EW005C0101A2;", "LDD20000;"}));
    std::vector<uint8_t> expected(42, 0);
    expected[0] = 54;
    expected[1] = 120;
    expected[20] = expected[21] = expected[22] = 1;
    expected[24] = 2;
    EXPECT_EQ(sim.EepromBytes(3, 0, 42), expected);
    EXPECT_EQ(sim.Eeprom(0, 92), 1);
}

// While the window's opening reads the radio (below 3.83, in hidden command mode), the main
// window's tab panel is off with everything on its pages: "Save Q7 Configuration..." cannot be
// pressed, so it neither starts nor answers that the radio is busy.
TEST_F(FilterWindow, TheMainWindowsPageButtonsAreOffWhileTheWindowOpens) {
    UseRevision(382);
    Window1* main = Window1::Instance();
    main->TabPanel1->SetValue(Globals::kTabConfiguration);
    platform::PushButton* save = main->SaveConfigButton;
    save->SetEnabled(true);
    int pressed = 0;
    const auto action = save->Action;
    save->Action = [&] {
        ++pressed;
        if (action) action();
    };
    bool usableDuringTheRead = true;
    sim.AddFault(Fault::Hold("LDPR", 1));
    WhileHeld([&] {
        usableDuringTheRead = save->Usable();
        save->Push();
        Click(save);
    });
    bool usableWhileOpen = true;
    ASSERT_TRUE(RunWindow([&](FilterConfig&) { usableWhileOpen = save->Usable(); }));
    save->Action = action;
    EXPECT_FALSE(usableDuringTheRead);
    EXPECT_FALSE(usableWhileOpen);
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(report.notices.empty()) << report.notices.front();
    // Back as it was once the window has closed.
    EXPECT_TRUE(main->TabPanel1->Enabled());
    EXPECT_TRUE(save->Usable());
}

// Reading and writing filters in hidden command mode (the option byte on every firmware, the
// whole set below 3.83) gives the radio back the auto-information and extended mode it had.
TEST_F(FilterWindow, TheRadioKeepsItsAutoInformationAndExtendedMode) {
    for (int revision : {382, 452}) {
        SCOPED_TRACE(revision);
        UseRevision(revision);
        q7sim::StoreFilterSet(sim, q7sim::RealisticFilterSet());
        sim.SetAutoInfo(1);
        sim.SetQ7Mode(1);
        const uint8_t before = sim.Eeprom(3, 5);
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            Click(w.SubRX);
            Type(w.FLBandwidth[0], "6");
            Click(w.Apply);
        }));
        Settle();
        for (const auto& box : boxes.Texts()) ADD_FAILURE() << box;
        EXPECT_NE(sim.Eeprom(3, 5), before);  // the sub receiver's first filter was written
        EXPECT_EQ(sim.AutoInfo(), 1);
        EXPECT_EQ(sim.Q7Mode(), 1);
        EXPECT_FALSE(sim.HiddenMode());
        ClearFilterCaches();
    }
}

TEST_F(FilterWindow, NothingChangedSendsNothing) {
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        sim.ClearLogs();
        // Nothing edited: Apply stays off.
        EXPECT_FALSE(w.Apply->Enabled());
        // Apply with nothing pending (as after an Apply): the notice comes and goes, nothing is sent.
        w.Apply->SetEnabled(true);
        std::set<std::string> notices;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] { notices.insert(BusyNotice()); });
        watch.start(0);
        Click(w.Apply);
        watch.stop();
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(notices.count("Writing Filter Data..."), 1u);
        EXPECT_EQ(notices.count("Waiting for reset..."), 0u);
        EXPECT_TRUE(w.Apply->Enabled());
        EXPECT_EQ(BusyNotice(), "");
        Click(w.Ok);
        EXPECT_TRUE(w.IsClosed());
        EXPECT_TRUE(Commands().empty());
    }));
    EXPECT_TRUE(boxes.Texts().empty());
}

// Values the arrows never give, typed and still in their field when Apply is pressed: stored as
// the radio holds them, and shown that way afterwards.
TEST_F(FilterWindow, TypedValuesBetweenTheStepsAreStoredAsTheRadioHoldsThem) {
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        Click(w.SubRX);
        Type(w.FLBandwidth[3], "12.75");
        w.FLOffset[3]->SetText("-0.125");  // not left yet
        sim.ClearLogs();
        Click(w.Apply);
        EXPECT_EQ(w.FLBandwidth[3]->Text(), "13.00");
        EXPECT_EQ(w.FLOffset[3]->Text(), "-0.12");
    }));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(sim.Eeprom(3, 8), 255);
    EXPECT_EQ(int8_t(sim.Eeprom(3, 18)), -12);
}

// A value outside its field's limits, typed and not yet left, stops Ok and Apply before anything
// is taken over: the radio never receives half of the edit.
TEST_F(FilterWindow, AValueOutsideItsLimitsStopsTheWriteBeforeAnythingIsSent) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "Ok" : "Apply");
        for (const int revision : {452, 382}) {
            UseRevision(revision);
            ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
                Click(w.SubRX);
                Type(w.FLOffset[0], "-0.1");
                w.FLBandwidth[1]->SetText("14.00");
                sim.ClearLogs();
                const int before = boxes.Count();
                Click(ok ? w.Ok : w.Apply);
                EXPECT_TRUE(Writes(Commands()).empty());
                ASSERT_EQ(boxes.Count(), before + 1);
                EXPECT_EQ(boxes.Texts().back(), kProblemUpdating);
                EXPECT_FALSE(w.IsClosed());
                EXPECT_TRUE(w.IsChangedControl());
                EXPECT_TRUE(w.Apply->Enabled());
            }));
        }
    }
    EXPECT_TRUE(q7sim::FilterSetOf(sim) == q7sim::RealisticFilterSet());
}

// A click on the other receiver while a switch waits for the radio is undone; the window ends
// showing the receiver that was asked for first.
TEST_F(FilterWindow, AClickDuringASwitchIsUndone) {
    UseRevision(382);
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        sim.AddFault(Fault::Hold("LDPR003.007", 1));
        WhileHeld([&] { Click(w.Main); });
        sim.ClearLogs();
        Click(w.SubRX);
        EXPECT_TRUE(w.SubRX->Value());
        EXPECT_FALSE(w.Main->Value());
        EXPECT_EQ(w.m_iReceiver, 1);
        EXPECT_TRUE(w.m_fInitialized);
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "2.70");
        EXPECT_EQ(ByteReads(Commands(), 3), SubFilterAddresses());
    }));
    EXPECT_TRUE(boxes.Texts().empty());
}

// ---- The rules ------------------------------------------------------------------------------

TEST_F(FilterWindow, ASetThatBreaksARuleIsRefusedWithItsMessageAndNothingIsSent) {
    const struct {
        const char* name;
        std::function<void(FilterConfig&)> edit;
        std::string message;
    } cases[] = {
        {"Tx CW on the 6 kHz filter", [](FilterConfig& w) { Click(w.FLtxCW[1]); },
         "Choose a 2.70 or 2.80 kHz filter for Tx CW and Tx SSB"},
        {"13 kHz in Filter 4", [](FilterConfig& w) { Type(w.FLBandwidth[3], "13"); },
         "Install the FM filter in position 1"},
        {"Tx AM on the FM filter below 4.55", [](FilterConfig& w) { Click(w.FLtxAM[0]); },
         "Choose your 6.00 kHz filter for Tx AM"},
        {"an empty Filter 5 serving CW", [](FilterConfig& w) { Type(w.FLBandwidth[4], "0"); },
         "Empty filter slot 5(zero Bandwidth). Filter cannot be enabled for any mode"},
        {"12.75 kHz in Filter 4, which the radio holds as 13 kHz",
         [](FilterConfig& w) { Type(w.FLBandwidth[3], "12.75"); }, "Install the FM filter in position 1"},
        {"0.03 kHz in Filter 5, which the radio holds as empty",
         [](FilterConfig& w) { Type(w.FLBandwidth[4], "0.03"); },
         "Empty filter slot 5(zero Bandwidth). Filter cannot be enabled for any mode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            c.edit(w);
            ASSERT_TRUE(w.Apply->Enabled());
            const std::string shown = w.FLBandwidth[3]->Text();
            sim.ClearLogs();
            const int before = boxes.Count();
            Click(w.Apply);
            EXPECT_TRUE(Commands().empty());
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), c.message);
            EXPECT_FALSE(w.Apply->Enabled());
            EXPECT_EQ(w.FLBandwidth[3]->Text(), shown) << "the user's values stay";

            // Ok adds its own message and stays usable.
            Click(w.Ok);
            EXPECT_TRUE(Commands().empty());
            ASSERT_EQ(boxes.Count(), before + 3);
            EXPECT_EQ(boxes.Texts()[size_t(before + 1)], c.message);
            EXPECT_EQ(boxes.Texts()[size_t(before + 2)], kProblemUpdating);
            EXPECT_TRUE(w.Ok->Enabled());
            EXPECT_FALSE(w.IsClosed());
        }));
    }
    EXPECT_TRUE(q7sim::FilterSetOf(sim) == q7sim::RealisticFilterSet());
}

// ---- Failed writes ---------------------------------------------------------------------------

// A write the radio does not take is told on Apply as on Ok, its changes stay pending (a second
// Apply sends them again) and the radio is restarted on what its memory holds.
TEST_F(FilterWindow, AFailedWriteIsToldAndStaysPending) {
    const struct {
        const char* name;
        int revision;
        std::function<void(q7sim::Simulator&)> fault;
    } cases[] = {
        {"block refused", 452, [](q7sim::Simulator& s) { q7sim::RefuseBlockWrite(s, 3, 0, 1); }},
        {"block acknowledgement garbled", 452,
         [](q7sim::Simulator& s) { s.AddFault(Fault::Corrupt("EW0300", 1, 5)); }},
        {"block unanswered", 452, [](q7sim::Simulator& s) { s.AddFault(Fault::NoReply("EW0300", 1)); }},
        {"transmit byte refused", 452, [](q7sim::Simulator& s) { q7sim::RefuseBlockWrite(s, 0, 38, 1); }},
        {"transmit byte acknowledgement cut", 452,
         [](q7sim::Simulator& s) { s.AddFault(Fault::DropBytes(3, "EW0026", 1)); }},
        {"byte stored wrongly", 382, [](q7sim::Simulator& s) { q7sim::CorruptByteWrite(s, 3, 3, 1); }},
    };
    SimFilterSet edited = q7sim::RealisticFilterSet();
    edited.filters[0][3].bandwidth = 56;
    edited.txCW = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q7sim::StoreFilterSet(sim, q7sim::RealisticFilterSet());
        UseRevision(c.revision);
        sim.ClearFaults();
        const int before = boxes.Count();
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            Type(w.FLBandwidth[3], "2.80");
            Click(w.FLtxCW[3]);
            c.fault(sim);
            sim.ClearLogs();
            Click(w.Apply);
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), kProblemUpdating);
            EXPECT_EQ(Writes(Commands()).back(), "LDD20000;");
            EXPECT_EQ(BusyNotice(), "");
            EXPECT_TRUE(w.IsChangedControl());
            EXPECT_TRUE(w.Apply->Enabled()) << "the changes are still pending";
            EXPECT_EQ(w.FLBandwidth[3]->Text(), "2.80");

            // The user tries again once the radio is back: on a busy machine the simulated radio
            // may have taken the restart late, and would not hear an Apply pressed at once.
            ASSERT_TRUE(sim.WaitUntilAwake(5000));
            sim.ClearLogs();
            Click(w.Apply);
            EXPECT_EQ(boxes.Count(), before + 1);
            EXPECT_FALSE(Writes(Commands()).empty()) << "sent again";
            EXPECT_FALSE(w.IsChangedControl());
        }));
        EXPECT_TRUE(q7sim::FilterSetOf(sim) == edited);
    }
}

TEST_F(FilterWindow, ARadioThatDoesNotComeBackAfterTheRestartIsTold) {
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "Ok" : "Apply");
        q7sim::StoreFilterSet(sim, q7sim::RealisticFilterSet());
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            Click(w.FLdataEnable[4]);
            q7sim::SilentAfterRestart(sim);
            const int before = boxes.Count();
            Click(ok ? w.Ok : w.Apply);
            EXPECT_EQ(boxes.Count(), before + 1);
            EXPECT_EQ(boxes.Texts().back(), kProblemUpdating);
            EXPECT_FALSE(w.IsClosed());
            EXPECT_TRUE(w.Ok->Enabled());
            EXPECT_NE(Globals::m_FirmwareStatus, "Main");
        }));
        EXPECT_EQ(sim.Eeprom(3, 23), 0x1C) << "written before the restart";
        sim.SetPresent(true);
        Port().SetBaud(38400);
        UseRevision(452);
    }
}

// A transmit byte the radio did not give in this opening is not the radio's: the read has failed,
// so nothing is shown or written, and the next opening asks again.
TEST_F(FilterWindow, ATransmitByteNeverReadIsNeverWritten) {
    sim.SetEeprom(0, 45, 2);
    sim.AddFault(Fault::Corrupt("ER002D", 1, 9));
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kUnableToRead});
        EXPECT_TRUE(w.FLtxCW[0]->Value());
        EXPECT_EQ(w.FLBandwidth[0]->Text(), "0.00");
        EXPECT_FALSE(w.m_TXfiltersRead);
        EXPECT_FALSE(w.ReceiverCanvas->Enabled());
        sim.ClearLogs();
        Type(w.FLGain[0], "1");
        Click(w.Ok);
        EXPECT_TRUE(w.IsClosed());
        EXPECT_TRUE(Writes(Commands()).empty());
    }));
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        EXPECT_TRUE(w.FLtxSSB[2]->Value());
        EXPECT_TRUE(w.FLtxCW[2]->Value());
        Click(w.SubRX);
        Type(w.FLGain[0], "1");
        sim.ClearLogs();
        Click(w.Apply);
        EXPECT_EQ(Writes(Commands()),
                  (std::vector<std::string>{BlockWrite(3, 0, q7sim::FilterBlockBytes([] {
                                                           auto s = q7sim::RealisticFilterSet();
                                                           s.filters[1][0].loss = 1;
                                                           return s;
                                                       }())),
                                            BlockWrite(0, 45, {2}), BlockWrite(0, 38, {2}),
                                            BlockWrite(0, 92, {1}), "LDD20000;"}));
    }));
    EXPECT_EQ(boxes.Count(), 1);
}

// ---- Closing in the middle -------------------------------------------------------------------

// Cancel, Escape and the close box pressed while the radio holds back a reply: the exchange runs
// to its end (the whole write and the restart, or the read), then the window closes.
TEST_F(FilterWindow, TheWindowClosesOnlyOnceTheExchangeHasEnded) {
    enum How { CancelButton, EscapeKey, CloseBox };
    const struct {
        const char* name;
        How how;
        bool ok;  // Ok instead of Apply
    } cases[] = {
        {"Cancel during Apply", CancelButton, false}, {"Escape during Apply", EscapeKey, false},
        {"close box during Apply", CloseBox, false},  {"close box during Ok", CloseBox, true},
        {"Cancel during Ok", CancelButton, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        q7sim::StoreFilterSet(sim, q7sim::RealisticFilterSet());
        sim.ClearFaults();
        bool openWhileHeld = false;
        std::string notice;
        ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
            Type(w.FLOffset[1], "-0.05");
            sim.AddFault(Fault::Hold("EW0300", 1));
            WhileHeld([&] {
                notice = BusyNotice();
                switch (c.how) {
                    case CancelButton:
                        Click(w.PushButton1);
                        break;
                    case EscapeKey:
                        QTest::keyClick(w.FLGain[0]->widget(), Qt::Key_Escape);
                        break;
                    case CloseBox:
                        w.widget()->close();
                        break;
                }
                platform::DoEvents(0);
                openWhileHeld = !w.IsClosed() && w.Visible();
            });
            sim.ClearLogs();
            Click(c.ok ? w.Ok : w.Apply);
            EXPECT_TRUE(w.IsClosed());
        }));
        EXPECT_TRUE(openWhileHeld);
        if (!c.ok) {
            EXPECT_EQ(notice, "Writing Filter Data...");
        }
        const auto writes = Writes(Commands());
        ASSERT_EQ(writes.size(), 5u);
        EXPECT_EQ(writes.back(), "LDD20000;");
        EXPECT_EQ(int8_t(sim.Eeprom(3, 11)), -5);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_FALSE(RadioLink::Busy());
    }
}

TEST_F(FilterWindow, TheCloseBoxDuringASwitchClosesTheWindowOnceTheReadHasEnded) {
    UseRevision(382);
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        sim.AddFault(Fault::Hold("LDPR003.007", 1));
        bool openWhileHeld = false;
        WhileHeld([&] {
            w.widget()->close();
            platform::DoEvents(0);
            openWhileHeld = !w.IsClosed();
        });
        Click(w.SubRX);
        EXPECT_TRUE(openWhileHeld);
        EXPECT_TRUE(w.IsClosed());
    }));
    Settle();
    EXPECT_FALSE(sim.HiddenMode());
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_FALSE(RadioLink::Busy());
}

// ---- One radio user at a time ----------------------------------------------------------------

TEST_F(FilterWindow, WithTheRadioBusyTheWindowRefusesAndSendsNothing) {
    {
        RadioLink::Hold other;
        sim.ClearLogs();
        EXPECT_FALSE(RunWindow([](FilterConfig&) {}));
        EXPECT_EQ(report.notices, std::vector<std::string>{RadioLink::kBusyMessage});
        EXPECT_TRUE(Commands().empty());
    }
    ASSERT_TRUE(RunWindow([&](FilterConfig& w) {
        Click(w.FLcwEnable[0]);
        Click(w.FLcwEnable[0]);
        RadioLink::Hold other;
        sim.ClearLogs();
        Click(w.SubRX);
        EXPECT_TRUE(w.Main->Value()) << "the choice goes back to what is shown";
        EXPECT_EQ(w.m_iReceiver, 0);
        w.FLcwEnable[0]->SetValue(true);
        w.Apply->Push();
        EXPECT_TRUE(w.Apply->Enabled());
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(report.notices.size(), 3u);
    }));
}

}  // namespace
