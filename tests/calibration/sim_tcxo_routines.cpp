// The reference oscillator window's radio routines against the simulated radio: the ppm table pass
// through hidden command mode, which always leaves it again, and the single EEPROM byte read.
#include <QCoreApplication>

#include "calibration/TCXO.h"
#include "radio/RadioTestSupport.h"

namespace {

// Calls a TCXO window's SaveQ7() and BeginGetPromByte() directly against the simulated radio, then
// checks the commands sent, the state the radio is left in and the window's members. Those members
// carry both input and result: a test presets the kept mode reply, the 16-bit pair or the cancel
// flag, makes the call, and reads them back. The fixture builds a new window for each test after
// the base set-up and closes it before the base tear-down. Logs are cleared once a case is
// prepared, so the command lists hold that call's traffic alone.
class TcxoRoutines : public radiotest::SimRadioTest {
protected:
    TCXO* t = nullptr;

    void SetUp() override {
        radiotest::SimRadioTest::SetUp();
        AssumeMain();
        t = new TCXO();
    }
    void TearDown() override {
        t->Close();
        // A deferred delete waits for an event loop, and none is running here; delivering it now
        // destroys whatever Close() queued while the simulated radio still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        radiotest::SimRadioTest::TearDown();
    }
};

TEST_F(TcxoRoutines, ATablePassAlwaysLeavesHiddenCommandMode) {
    struct Case {
        const char* what;
        std::string kept;  // m_strQ7Mode before the pass
        int radioMode;
        std::function<void(q7sim::Simulator&)> fault;
        std::vector<std::string> commands;
        std::string keptAfter;
        int modeAfter;
    } cases[] = {
        {"extended mode off", "", 0, nullptr, {"Q7;", "Q7H;", "Q70;"}, "Q70;", 0},
        {"extended mode on", "", 1, nullptr, {"Q7;", "Q7H;", "Q71;"}, "Q71;", 1},
        {"the reply kept from before", "Q71;", 0, nullptr, {"Q7H;", "Q71;"}, "Q71;", 1},
        {"no reply: left with Q70",
         "",
         1,
         [](q7sim::Simulator& s) { s.AddFault(q7sim::Fault::NoReply("Q7", 1)); },
         {"Q7;", "Q7H;", "Q70;"},
         "",
         0},
        {"a garbled reply is not sent back",
         "",
         1,
         [](q7sim::Simulator& s) { s.AddFault(q7sim::Fault::Corrupt("Q7", 1, 0)); },
         {"Q7;", "Q7H;", "Q70;"},
         "P71;",
         0},
    };
    for (const auto& c : cases) {
        sim.ClearFaults();
        sim.SetQ7Mode(c.radioMode);
        if (c.fault) c.fault(sim);
        // A reply already kept is sent back without asking the radio: with "Q71;" kept and the
        // radio in mode 0, the pass skips "Q7;" and leaves the radio in mode 1.
        t->m_strQ7Mode = c.kept;
        t->m_pair16_s = -7;
        // The pass fills 19 entries, so two of these 21 must still hold 5 afterwards; a write past
        // the end of the table's range would show there.
        t->m_rgEditFreqDeltaInitial.assign(21, 5);
        sim.ClearLogs();
        t->SaveQ7();
        EXPECT_EQ(Commands(), c.commands) << c.what;
        EXPECT_FALSE(sim.HiddenMode()) << c.what;
        EXPECT_EQ(sim.Q7Mode(), c.modeAfter) << c.what;
        EXPECT_EQ(t->m_strQ7Mode, c.keptAfter) << c.what;
        EXPECT_EQ(t->m_ix, 19) << c.what;
        for (size_t i = 0; i < 19; ++i) EXPECT_EQ(t->m_rgEditFreqDeltaInitial[i], -7) << c.what << " " << i;
        EXPECT_EQ(t->m_rgEditFreqDeltaInitial[19], 5) << c.what;
        EXPECT_EQ(t->m_rgEditFreqDeltaInitial[20], 5) << c.what;
    }
}

TEST_F(TcxoRoutines, ACancelledPassStoresOneEntryAndLeaves) {
    t->m_strQ7Mode = "Q70;";
    t->m_fCancelled = true;
    t->m_pair16_s = 12;
    t->SaveQ7();
    // The flag is set before the pass starts, yet one entry is stored, so cancelling stops the
    // loop after an entry and still sends the closing mode command.
    EXPECT_EQ(t->m_ix, 1);
    EXPECT_EQ(t->m_rgEditFreqDeltaInitial[0], 12);
    EXPECT_EQ(t->m_rgEditFreqDeltaInitial[1], 0);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Q7H;", "Q70;"}));
    EXPECT_FALSE(sim.HiddenMode());
}

TEST_F(TcxoRoutines, AByteRead) {
    sim.SetHiddenMode(true);
    sim.SetEeprom(0, 15, 0x2C);
    sim.SetEeprom(0, 16, 0x91);
    struct Case {
        const char* what;
        uint8_t address;
        const char* label;
        uint8_t lo, hi;
    } cases[] = {
        {"LoByte", 15, "LoByte", 0x2C, 0},
        {"any case", 15, "lObYtE", 0x2C, 0},
        {"another label", 16, "HiByte", 0, 0x91},
        {"no label", 16, "", 0, 0x91},
    };
    for (const auto& c : cases) {
        // A read fills just one half of the pair, chosen by the label: "LoByte" in any case picks
        // the low half, any other label here the high one. Zeroing both exposes a write to the
        // wrong half.
        t->m_pair16_bLo = t->m_pair16_bHi = 0;
        sim.ClearLogs();
        t->BeginGetPromByte(PromIO::BankGPConfig, c.address, c.label);
        EXPECT_EQ(t->m_dwErrorCode, 0) << c.what;
        EXPECT_EQ(t->m_pair16_bLo, c.lo) << c.what;
        EXPECT_EQ(t->m_pair16_bHi, c.hi) << c.what;
        EXPECT_EQ(Commands().size(), 1u) << c.what;
    }
}

TEST_F(TcxoRoutines, AByteReadThatNeverGetsAGoodReplyTriesElevenTimes) {
    sim.SetHiddenMode(true);
    sim.AddFault(q7sim::Fault::NoReply("LDPR"));
    // A marker value: a failed read must leave the byte as it was.
    t->m_pair16_bHi = 0x55;
    t->BeginGetPromByte(PromIO::BankGPConfig, 20, "");
    EXPECT_EQ(t->m_dwErrorCode, TCXO::kReadFailed);
    // The literal, 0xE2000003, pins the constant's value, which the comparison by name would not
    // notice changing.
    EXPECT_EQ(t->m_dwErrorCode, 3791650819);
    EXPECT_EQ(t->m_pair16_bHi, 0x55);
    EXPECT_EQ(Commands(), std::vector<std::string>(11, "LDPR000.020;"));

    // An address outside the map has no command at all: nothing goes out.
    sim.ClearLogs();
    t->BeginGetPromByte(PromIO::BankGPConfig, 252, "");
    EXPECT_EQ(t->m_dwErrorCode, TCXO::kReadFailed);
    EXPECT_TRUE(Written().empty());
}

TEST_F(TcxoRoutines, NothingIsSentWhileAnotherOperationHoldsTheRadio) {
    // The hold lasts until the test body ends, so it is released before TearDown() closes the
    // window.
    RadioLink::Hold other;
    ASSERT_TRUE(other.Held());
    t->SaveQ7();
    t->BeginGetPromByte(PromIO::BankGPConfig, 15, "LoByte");
    EXPECT_TRUE(Written().empty());
    // One notice for each of the two refused calls.
    EXPECT_EQ(report.notices.size(), 2u);
}

}  // namespace
