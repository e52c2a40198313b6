// The simulated radio, driven over its pseudo-terminal with plain POSIX calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Simulator.h"
#include "platform/Time.h"

using q7sim::Fault;
using q7sim::FirmwareMode;
using q7sim::Simulator;

namespace {

speed_t Code(int bps) {
    switch (bps) {
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        default:
            return B38400;
    }
}

// The program's side of the line, as a serial port opened the plain way.
class Port {
public:
    explicit Port(const std::string& path, int bps = 38400) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd_, 0);
        SetSpeed(bps);
    }
    ~Port() {
        if (fd_ >= 0) ::close(fd_);
    }
    void SetSpeed(int bps) {
        termios t{};
        ::tcgetattr(fd_, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, Code(bps));
        ::cfsetospeed(&t, Code(bps));
        ::tcsetattr(fd_, TCSANOW, &t);
    }
    void Write(const std::string& s) { ASSERT_EQ(::write(fd_, s.data(), s.size()), ssize_t(s.size())); }
    // Everything that arrives until the text ends with `end` (or the time is up).
    std::string ReadUntil(const std::string& end, int timeoutMs = 2000) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            if (!Take(got, int(left.count()))) continue;
        }
        return got;
    }
    std::string ReadCount(size_t n, int timeoutMs = 2000) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            Take(got, int(left.count()));
        }
        return got;
    }
    // Whatever is waiting now (after a short grace for bytes in flight).
    std::string ReadWaiting(int graceMs = 20) {
        std::string got;
        while (Take(got, graceMs)) {
        }
        return got;
    }
    std::string Exchange(const std::string& cmd, const std::string& end = ";") {
        Write(cmd);
        return ReadUntil(end);
    }

private:
    bool Take(std::string& into, int timeoutMs) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        into.append(buf, size_t(n));
        return true;
    }
    int fd_ = -1;
};

// Waits until the simulator has taken `count` bytes off the line (heard or not) and has put
// out every reply they caused, so silence can be checked without waiting out a time-out.
void SettleAfter(const Simulator& sim, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (sim.ReceivedBytes().size() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(sim.ReceivedBytes().size(), count);
    ASSERT_TRUE(sim.WaitUntilSent(2000));
}

class SimTest : public ::testing::Test {
protected:
    Simulator sim;
    Port port{sim.SlavePath()};
};

// ----- framing and plain replies -----

TEST_F(SimTest, AnswersCommandsOfTheLinkInAnyCase) {
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"RVM;", "RVM04.52;"}, {"rvm;", "RVM04.52;"},
        {"RVD;", "RVD02.31;"}, {"RVA;", "RVA02.31;"},
        {"RVR;", "RVR01.05;"}, {"RVF;", "RVF01.22;"},
        {"AI;", "AI0;"},       {"Q7;", "Q70;"},
        {"TT;", "TT0;"},       {";", ";"},
        {"XYZ;", "?;"},        {"RVX;", "?;"},
        {"RVM1;", "?;"},       {"OM;", "OM A--S-----D--;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(port.Exchange(c.command), c.reply);
    }
}

TEST_F(SimTest, OptionReplyNamesTheModelAndTheSubReceiver) {
    std::string om = port.Exchange("OM;");
    ASSERT_GE(om.size(), 15u);
    EXPECT_EQ(om[14], '-');  // fifteenth character: a Q7
    EXPECT_EQ(om[6], 'S');   // seventh: sub receiver fitted

    sim.SetIsQ7(false);
    sim.SetSubReceiverFitted(false);
    om = port.Exchange("OM;");
    ASSERT_GE(om.size(), 15u);
    EXPECT_NE(om[14], '-');
    EXPECT_NE(om[6], 'S');
    EXPECT_EQ(sim.Eeprom(0, 15) & 0x08, 0);
}

TEST_F(SimTest, CommandsSplitOrJoinedInWritesAreFramedAtTheirTerminators) {
    port.Write("RV");
    SettleAfter(sim, 2);
    EXPECT_TRUE(sim.Commands().empty());  // nothing complete yet
    port.Write("M;OM;RVD");
    port.Write(";");
    EXPECT_EQ(port.ReadUntil("RVD02.31;"), "RVM04.52;OM A--S-----D--;RVD02.31;");
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"RVM;", "OM;", "RVD;"}));
}

TEST_F(SimTest, SpeedProbeGetsOneTerminatorBackForEach) { EXPECT_EQ(port.Exchange(";;", ";;"), ";;"); }

TEST_F(SimTest, LongerPrefixHandlerWinsAndReplacesTheBuiltIn) {
    sim.AddHandler("rvm", [](Simulator&, const std::string&) { return std::string("RVM09.99;"); });
    EXPECT_EQ(port.Exchange("RVM;"), "RVM09.99;");
    EXPECT_EQ(port.Exchange("RVD;"), "RVD02.31;");
}

TEST_F(SimTest, HandlerSeesTheCommandAsSentAndMaySendNothing) {
    std::string seen;
    sim.AddHandler("FA", [&](Simulator&, const std::string& cmd) {
        seen = cmd;
        return std::string();
    });
    port.Write("fa00007000000;");
    ASSERT_TRUE(sim.WaitForCommand("FA", 2000));
    SettleAfter(sim, 14);
    EXPECT_EQ(port.ReadWaiting(), "");
    EXPECT_EQ(seen, "fa00007000000;");
}

// ----- line speed -----

TEST_F(SimTest, ReadsTheSpeedTheProgramSetOnItsSide) {
    EXPECT_EQ(sim.ProgramSpeed(), 38400);
    port.SetSpeed(9600);
    EXPECT_EQ(sim.ProgramSpeed(), 9600);
}

TEST_F(SimTest, IgnoresInputAtAnotherSpeed) {
    port.SetSpeed(19200);
    port.Write(";;");
    SettleAfter(sim, 2);
    EXPECT_EQ(port.ReadWaiting(), "");
    EXPECT_TRUE(sim.Commands().empty());
    const auto raw = sim.RawLog();
    ASSERT_FALSE(raw.empty());
    EXPECT_EQ(raw.back().lineSpeed, 19200);
    EXPECT_FALSE(raw.back().accepted);

    port.SetSpeed(38400);
    EXPECT_EQ(port.Exchange(";;", ";;"), ";;");
}

TEST_F(SimTest, RadioAtAnotherSpeedAnswersOnlyThere) {
    sim.SetSpeed(9600);
    size_t sent = 0;
    for (int bps : {38400, 19200, 9600, 4800}) {
        SCOPED_TRACE(bps);
        port.SetSpeed(bps);
        port.Write(";;");
        sent += 2;
        SettleAfter(sim, sent);
        EXPECT_EQ(port.ReadWaiting(), bps == 9600 ? ";;" : "");
    }
}

TEST_F(SimTest, GarbageAtAnotherSpeedLosesThePartCommand) {
    port.Write("RV");
    SettleAfter(sim, 2);
    port.SetSpeed(4800);
    port.Write("x");
    SettleAfter(sim, 3);
    port.SetSpeed(38400);
    EXPECT_EQ(port.Exchange("M;"), "?;");  // "M;" alone, not "RVM;"
}

TEST_F(SimTest, SpeedCommandMovesTheRadioWithoutReply) {
    const struct {
        const char* cmd;
        int bps;
    } cases[] = {{"BR0;", 4800}, {"BR1;", 9600}, {"BR2;", 19200}, {"BR3;", 38400}};
    int current = 38400;
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cmd);
        port.SetSpeed(current);
        port.Write(c.cmd);
        sent += 4;
        SettleAfter(sim, sent);
        EXPECT_EQ(port.ReadWaiting(), "");
        EXPECT_EQ(sim.Speed(), c.bps);
        current = c.bps;
        port.SetSpeed(current);
        EXPECT_EQ(port.Exchange(";"), ";");
        sent += 1;
    }
    port.SetSpeed(current);
    EXPECT_EQ(port.Exchange("BR4;"), "?;");
}

// ----- boot loader -----

// The main firmware does not echo the boot-loader probe; ended with ";" (as the program does) it
// is a command the radio does not know, as is the panadapter's "=".
TEST_F(SimTest, MainFirmwareAnswersTheEndedProbeAsAnUnknownCommand) {
    port.Write(".");
    SettleAfter(sim, 1);
    EXPECT_EQ(port.ReadWaiting(), "");
    EXPECT_EQ(port.Exchange(";"), "?;");
    EXPECT_EQ(port.Exchange("=;"), "?;");
    EXPECT_EQ(port.Exchange("#PT;"), "?;");
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{".;", "=;", "#PT;"}));
    EXPECT_EQ(port.Exchange("RVM;"), "RVM04.52;");
}

TEST_F(SimTest, BootLoaderAnswersProbeIdentificationAndDownloadRequest) {
    sim.SetMode(FirmwareMode::BootLoader);
    EXPECT_EQ(port.Exchange(";;", ";;"), ";;");
    EXPECT_EQ(port.Exchange(".", "."), ".");
    EXPECT_EQ(port.Exchange("I;"), "Q7A;");
    EXPECT_EQ(port.Exchange("i;"), "Q7A;");
    sim.SetBootLoaderVariant(q7sim::BootLoaderVariant::B);
    EXPECT_EQ(port.Exchange("I;"), "Q7B;");
    sim.SetBootLoaderVariant(q7sim::BootLoaderVariant::Legacy);
    EXPECT_EQ(port.Exchange("I;"), "I;");
    sim.SetIsQ7(false);
    const std::string other = port.Exchange("I;");
    EXPECT_NE(other, "I;");
    EXPECT_NE(other, "Q7A;");
    EXPECT_NE(other, "Q7B;");
    EXPECT_EQ(port.Exchange("D", "D"), "D");
}

TEST_F(SimTest, BootLoaderListensAt38400OnlyAndIgnoresRadioCommands) {
    sim.SetSpeed(9600);
    sim.SetMode(FirmwareMode::BootLoader);
    EXPECT_EQ(sim.Speed(), 38400);
    port.Write("RVM;BR1;");
    SettleAfter(sim, 8);
    EXPECT_EQ(port.ReadWaiting(), "");
    port.SetSpeed(9600);
    port.Write(".");
    SettleAfter(sim, 9);
    EXPECT_EQ(port.ReadWaiting(), "");
}

TEST_F(SimTest, DownloadRequestEntersThePluggedRawMode) {
    std::string block;
    sim.SetBootLoaderDownloadHandler([&](Simulator& s, uint8_t b) {
        block += char(b);
        if (block.size() < 4) return std::string();
        s.LeaveRawMode();
        return std::string("A");
    });
    sim.SetMode(FirmwareMode::BootLoader);
    EXPECT_EQ(port.Exchange("D", "D"), "D");
    EXPECT_EQ(port.Exchange(std::string("\x01;\xAA\x00", 4), "A"), "A");
    EXPECT_EQ(block, std::string("\x01;\xAA\x00", 4));
    EXPECT_FALSE(sim.InRawMode());
    EXPECT_EQ(port.Exchange("I;"), "Q7A;");
}

TEST_F(SimTest, RestartIntoBootLoaderAndResetBackToMain) {
    platform::SetTimeScale(0.01);
    port.Write("LDM;");
    ASSERT_TRUE(sim.WaitForCommand("LDM", 2000));
    EXPECT_EQ(sim.Mode(), FirmwareMode::BootLoader);
    std::string got;
    for (int i = 0; i < 100 && got != "."; ++i) {  // probes until the boot loader listens
        port.Write(".");
        got = port.ReadWaiting(10);
    }
    EXPECT_EQ(got, ".");

    sim.SetMode(FirmwareMode::Main);
    sim.SetHiddenMode(true);
    port.Write("LDD20000;");
    ASSERT_TRUE(sim.WaitForCommand("LDD2", 2000));
    EXPECT_FALSE(sim.HiddenMode());
    got.clear();
    for (int i = 0; i < 100 && got != ";"; ++i) {
        port.Write(";");
        got = port.ReadWaiting(10);
    }
    EXPECT_EQ(got, ";");
    platform::SetTimeScale(1.0);
}

// ----- revisions and data tables -----

TEST_F(SimTest, RevisionRepliesInEveryForm) {
    sim.SetRevision('M', 383);
    sim.SetRevisionReply('D', "RVD4.52;");
    sim.SetRevisionReply('A', "?;");
    sim.SetRevisionReply('F', "RVF99.99;");
    sim.SetRevisionReply('R', "");
    EXPECT_EQ(port.Exchange("RVM;"), "RVM03.83;");
    EXPECT_EQ(port.Exchange("RVD;"), "RVD4.52;");
    EXPECT_EQ(port.Exchange("RVA;"), "?;");
    EXPECT_EQ(port.Exchange("RVF;"), "RVF99.99;");
    port.Write("RVR;");
    SettleAfter(sim, 20);
    EXPECT_EQ(port.ReadWaiting(), "");
    sim.SetRevision('R', 1234);
    EXPECT_EQ(port.Exchange("RVR;"), "RVR12.34;");
}

TEST_F(SimTest, DataTableRevisionThroughTheDspPassThrough) {
    sim.SetDataTableRevision(0, 3, 10);
    sim.SetDataTableRevision(1, 2, 5);
    port.Write("!0f000000;");
    const std::string main = port.ReadCount(16);
    ASSERT_EQ(main.size(), 16u);
    EXPECT_EQ(main, "(00)(F0)(0A)(03)");
    EXPECT_EQ(main.substr(9, 2), "0A");   // characters 10-11: minor
    EXPECT_EQ(main.substr(13, 2), "03");  // characters 14-15: major
    port.Write("@0F000000;");
    EXPECT_EQ(port.ReadCount(16), "(00)(F0)(05)(02)");
    ASSERT_TRUE(sim.WaitForCommand("@0F", 2000));
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"!0f000000;", "@0F000000;"}));

    sim.SetSubReceiverFitted(false);
    port.Write("@0f000000;");
    EXPECT_EQ(port.ReadCount(16), "(FF)(FF)(FF)(FF)");
}

TEST_F(SimTest, DspAnswersEachPairAsItArrives) {
    port.Write("!02");
    EXPECT_EQ(port.ReadCount(4), "(00)");
    port.Write("02");
    EXPECT_EQ(port.ReadCount(4), "(FD)");  // the complement of the command byte
    port.Write(";");
    ASSERT_TRUE(sim.WaitForCommand("!02", 2000));
    EXPECT_EQ(port.Exchange("RVM;"), "RVM04.52;");  // the frame is over
}

// ----- hidden command mode and EEPROM -----

TEST_F(SimTest, ByteCommandsWorkOnlyInHiddenCommandMode) {
    sim.SetSerialNumber(1234);
    EXPECT_EQ(port.Exchange("LDPR131.250;"), "?;");
    port.Write("Q7H;");
    EXPECT_EQ(port.Exchange("LDPR131.250;"), "LDPR131.250.004;");
    EXPECT_EQ(port.Exchange("ldpr131.251;"), "LDPR131.251.210;");
    EXPECT_EQ(port.Exchange("LDPR131.256;"), "?;");
    EXPECT_EQ(port.Exchange("LDPR1.2;"), "?;");

    port.Write("LDPW003.012.200;");
    EXPECT_EQ(port.Exchange("LDPR003.012;"), "LDPR003.012.200;");  // the write itself is not answered
    EXPECT_EQ(sim.Eeprom(3, 12), 200);
    EXPECT_EQ(port.Exchange("LDPW003.012.300;"), "?;");

    // Leaving: the saved extended-mode and auto-information replies come back as commands.
    port.Write("Q71;AI1;");
    EXPECT_EQ(port.Exchange("LDPR003.012;"), "?;");
    EXPECT_EQ(sim.Q7Mode(), 1);
    EXPECT_EQ(sim.AutoInfo(), 1);
    EXPECT_FALSE(sim.HiddenMode());

    const auto log = sim.CommandLog();
    ASSERT_EQ(log.size(), 12u);
    EXPECT_FALSE(log[0].hidden);
    EXPECT_TRUE(log[2].hidden);
    EXPECT_FALSE(log.back().hidden);
}

TEST_F(SimTest, OtherCommandsStillAnswerInHiddenCommandMode) {
    port.Write("Q7H;");
    EXPECT_EQ(port.Exchange("AI;"), "AI0;");
    EXPECT_EQ(port.Exchange("Q7;"), "Q70;");
    EXPECT_TRUE(sim.HiddenMode());
}

TEST_F(SimTest, SettingsCommandsAreStoredSilently) {
    port.Write("AI2;Q71;tt1;");
    EXPECT_EQ(port.Exchange("AI;"), "AI2;");
    EXPECT_EQ(port.Exchange("Q7;"), "Q71;");
    EXPECT_EQ(port.Exchange("TT;"), "TT1;");
    port.Write("TT0;");
    EXPECT_EQ(port.Exchange("TT;"), "TT0;");
}

TEST_F(SimTest, BlockReadAndWrite) {
    sim.SetEeprom(0, 45, 3);
    sim.SetSerialNumber(1234);
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"ER002D01D2;", "ER002D0103CF;"},
        {"er002d01d2;", "ER002D0103CF;"},
        {"ER83FA0281;", "ER83FA0204D2AB;"},
        {"ER002D01D3;", "?;"},  // wrong check byte
        {"ER000041BF;", "?;"},  // 65 bytes
        {"ER00FF02FF;", "?;"},  // past the end of the bank
        {"ER002D01;", "?;"},
        {"EW002D0107CB;", "EW002D01D2;"},
        {"EW002D0109CB;", "?;"},  // damaged: nothing written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(port.Exchange(c.command), c.reply);
    }
    EXPECT_EQ(sim.Eeprom(0, 45), 7);
}

TEST_F(SimTest, FullBlocksRoundTrip) {
    std::string cmd = "EW4D0040";
    int sum = 0x4D + 0x00 + 0x40;
    for (int i = 0; i < 64; ++i) {
        cmd += Simulator::Hex2(unsigned(i * 3));
        sum += i * 3;
    }
    cmd += Simulator::Hex2(unsigned((256 - sum % 256) % 256)) + ";";
    ASSERT_EQ(cmd.size(), 139u);
    EXPECT_EQ(port.Exchange(cmd), "EW4D0040" + Simulator::Hex2(unsigned((256 - (0x4D + 0x40)) % 256)) + ";");
    const std::string reply = port.Exchange("ER4D004073;");
    ASSERT_EQ(reply.size(), 139u);
    EXPECT_EQ(reply.substr(0, 139 - 3), cmd.substr(0, 139 - 3).replace(0, 2, "ER"));
    EXPECT_EQ(sim.EepromBytes(77, 0, 3), (std::vector<uint8_t>{0, 3, 6}));
}

TEST_F(SimTest, OlderFirmwareHasNoBlockCommands) {
    sim.SetRevision('M', 382);
    EXPECT_EQ(port.Exchange("ER83FA0281;"), "?;");
    EXPECT_EQ(port.Exchange("EW002D0103CF;"), "?;");
}

// ----- faults -----

TEST_F(SimTest, NoReplyHitsOnlyItsCommandAndCount) {
    sim.AddFault(Fault::NoReply("RVD", 1));
    port.Write("RVD;");
    SettleAfter(sim, 4);
    EXPECT_EQ(port.ReadWaiting(), "");
    EXPECT_EQ(port.Exchange("RVM;"), "RVM04.52;");
    EXPECT_EQ(port.Exchange("RVD;"), "RVD02.31;");
}

TEST_F(SimTest, FaultCanLetSomeRepliesThroughFirst) {
    Fault f = Fault::NoReply("", 1);
    f.skip = 2;
    sim.AddFault(f);
    EXPECT_EQ(port.Exchange(";"), ";");
    EXPECT_EQ(port.Exchange(";"), ";");
    port.Write(";");
    SettleAfter(sim, 3);
    EXPECT_EQ(port.ReadWaiting(), "");
    EXPECT_EQ(port.Exchange(";"), ";");
}

TEST_F(SimTest, CorruptedReplyDiffersInOneByteAndKeepsItsLength) {
    sim.AddFault(Fault::Corrupt("ER", 1));
    const std::string bad = port.Exchange("ER83FA0281;");
    const std::string good = port.Exchange("ER83FA0281;");
    ASSERT_EQ(bad.size(), good.size());
    int diff = 0;
    for (size_t i = 0; i < bad.size(); ++i) diff += bad[i] != good[i];
    EXPECT_EQ(diff, 1);
    EXPECT_EQ(bad.find(';'), bad.size() - 1);
}

TEST_F(SimTest, DroppedBytesShortenTheReply) {
    sim.AddFault(Fault::DropBytes(2, "RVM", 1, 3));
    EXPECT_EQ(port.Exchange("RVM;"), "RVM.52;");
    sim.AddFault(Fault::DropBytes(1, "RVM", 1, 8));  // the terminator itself
    port.Write("RVM;");
    SettleAfter(sim, 8);
    EXPECT_EQ(port.ReadWaiting(), "RVM04.52");
    sim.AddFault(Fault::DropBytes(3, "RVD", 1));  // from the middle
    EXPECT_EQ(port.Exchange("RVD;"), "RVD01;");
}

TEST_F(SimTest, ReplyAtAnotherSpeedIsGarbage) {
    sim.AddFault(Fault::WrongSpeed("", 1));
    port.Write("RVM;");
    const std::string got = port.ReadCount(9);
    ASSERT_EQ(got.size(), 9u);
    for (char c : got) {
        EXPECT_NE(c, ';');
        EXPECT_GE(uint8_t(c), 0x80);
    }
    EXPECT_EQ(port.Exchange("RVM;"), "RVM04.52;");
}

TEST_F(SimTest, LateReplyComesAfterItsDelayAndInOrder) {
    sim.AddFault(Fault::Late(150, "RVM", 1));
    port.Write("RVM;RVD;");
    EXPECT_EQ(port.ReadUntil("RVD02.31;"), "RVM04.52;RVD02.31;");
    const auto raw = sim.RawLog();
    ASSERT_GE(raw.size(), 2u);
    EXPECT_EQ(raw.front().dir, q7sim::RawRecord::Dir::Received);
    int64_t firstSent = -1;
    for (const auto& r : raw)
        if (r.dir == q7sim::RawRecord::Dir::Sent) {
            firstSent = r.timeUs;
            break;
        }
    EXPECT_GE(firstSent - raw.front().timeUs, 150'000);
}

TEST_F(SimTest, GoesSilentAfterSomeExchangesUntilFaultsAreCleared) {
    sim.SetSilentAfter(2);
    EXPECT_EQ(port.Exchange("RVM;"), "RVM04.52;");
    EXPECT_EQ(port.Exchange("RVD;"), "RVD02.31;");
    port.Write("RVF;;");
    SettleAfter(sim, 13);
    EXPECT_EQ(port.ReadWaiting(), "");
    EXPECT_EQ(sim.Commands().size(), 4u);  // still heard and logged
    sim.ClearFaults();
    EXPECT_EQ(port.Exchange(";"), ";");
}

TEST_F(SimTest, AbsentRadioHearsNothing) {
    sim.SetPresent(false);
    port.Write(";;RVM;");
    SettleAfter(sim, 6);
    EXPECT_EQ(port.ReadWaiting(), "");
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_EQ(sim.ReceivedBytes(), ";;RVM;");
    sim.SetPresent(true);
    EXPECT_EQ(port.Exchange("RVM;"), "RVM04.52;");
}

// Switched off at a command, in main firmware or in the boot loader: the commands before it are
// answered, that one and those after it are not (the rest of the same write included), and
// nothing is answered until it is switched on again.
TEST_F(SimTest, SwitchedOffAtACommandAnswersNothingFromThere) {
    for (const bool bootLoader : {false, true}) {
        SCOPED_TRACE(bootLoader ? "boot loader" : "main firmware");
        sim.SetMode(bootLoader ? FirmwareMode::BootLoader : FirmwareMode::Main);
        sim.ClearLogs();
        bool then = false;
        sim.SwitchOffAtCommand(bootLoader ? "I" : "RVD", [&] { then = true; });
        EXPECT_EQ(bootLoader ? port.Exchange(".", ".") : port.Exchange("RVM;"),
                  bootLoader ? "." : "RVM04.52;");
        EXPECT_TRUE(sim.Present());
        port.Write(bootLoader ? "I;D" : "RVD;RVA;");
        SettleAfter(sim, bootLoader ? 4 : 12);
        EXPECT_EQ(port.ReadWaiting(), "");
        EXPECT_FALSE(sim.Present());
        EXPECT_TRUE(then);
        EXPECT_EQ(sim.Commands().size(), 2u);  // the one it went off at is logged, nothing after it
        sim.SetPresent(true);
        EXPECT_EQ(bootLoader ? port.Exchange("I;") : port.Exchange("RVA;"),
                  bootLoader ? "Q7A;" : "RVA02.31;");
    }
}

// ----- logs, pacing and unasked data -----

TEST_F(SimTest, LogsKeepCommandsAndBytesInOrder) {
    port.Write("AI;Q7;");
    EXPECT_EQ(port.ReadUntil("Q70;"), "AI0;Q70;");
    ASSERT_TRUE(sim.WaitForCommandCount(2, 2000));
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AI;", "Q7;"}));
    EXPECT_EQ(sim.ReceivedBytes(), "AI;Q7;");
    EXPECT_EQ(sim.SentBytes(), "AI0;Q70;");
    const auto log = sim.CommandLog();
    EXPECT_LE(log[0].timeUs, log[1].timeUs);
    sim.ClearLogs();
    EXPECT_TRUE(sim.Commands().empty());
    EXPECT_TRUE(sim.RawLog().empty());
    EXPECT_FALSE(sim.WaitForCommand("AI", 10));
}

TEST_F(SimTest, PacedRepliesTakeTheirLineTime) {
    sim.SetSpeed(4800);
    port.SetSpeed(4800);
    sim.SetPacing(true);
    const int64_t start = platform::Microseconds();
    port.Write("OM;");
    EXPECT_EQ(port.ReadUntil(";"), "OM A--S-----D--;");
    // 16 bytes at 4800 bit/s take 16 byte times of about 2.08 ms on the line.
    int64_t last = -1;
    for (const auto& r : sim.RawLog())
        if (r.dir == q7sim::RawRecord::Dir::Sent) last = r.timeUs;
    EXPECT_GE(last - start, 16 * 10'000'000LL / 4800);
}

// A test can have the program's clock stand while the radio works on what the program wrote:
// the program then sees the line take its time, however long a busy machine kept the radio
// from running. A reply the radio withholds lets the clock run, so a deadline can still pass.
TEST_F(SimTest, TheProgramsClockStandsUntilTheRadioHasAnswered) {
    sim.SetSpeed(4800);
    port.SetSpeed(4800);
    sim.SetPacing(true, true);
    sim.SetProgramClockStandsWhileAnswering(true);
    const int64_t byteUs = 10'000'000LL / 4800;
    const int64_t lineUs = (3 + 16) * byteUs;  // "OM;" in, its 16-byte answer out
    const int64_t stallUs = 300'000;

    sim.StallOnce(int(stallUs / 1000));
    const int64_t programBefore = platform::Microseconds();
    const int64_t radioBefore = platform::UnheldMicroseconds();
    sim.ProgramWrote(3);
    port.Write("OM;");
    EXPECT_EQ(port.ReadUntil(";"), "OM A--S-----D--;");
    const int64_t program = platform::Microseconds() - programBefore;
    const int64_t radio = platform::UnheldMicroseconds() - radioBefore;
    EXPECT_GE(program, lineUs) << "the line's time is the program's too";
    EXPECT_GE(radio - program, stallUs - lineUs) << "the stalled radio's time is not: " << program << " us of "
                                                 << radio;

    sim.AddFault(Fault::NoReply("OM", 1));
    const int64_t waitFrom = platform::Microseconds();
    sim.ProgramWrote(3);
    port.Write("OM;");
    bool moved = false;
    for (int i = 0; i < 5000 && !moved; ++i) {
        moved = platform::Microseconds() - waitFrom > 50'000;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(moved) << "the clock stood for a reply that never comes";

    sim.SetProgramClockStandsWhileAnswering(false);
}

// With the program's clock standing for the radio, a late reply is late by its delay on that
// clock: the clock stands at the moment the reply is due until the radio has put it on the line,
// however long a busy machine keeps the radio from sending it.
TEST_F(SimTest, ALateReplyIsLateByItsDelayOnTheProgramsClock) {
    sim.SetPacing(true, true);
    sim.SetProgramClockStandsWhileAnswering(true);
    sim.AddFault(Fault::Late(50, "OM", 1));
    const int64_t stallUs = 400'000;
    const int64_t before = platform::Microseconds();
    sim.ProgramWrote(3);
    port.Write("OM;");
    ASSERT_TRUE(sim.WaitForCommand("OM;", 2000));
    // A command the program's clock does not stand for wakes the radio's thread into a stall
    // that outlasts the moment the reply is due.
    sim.StallOnce(int(stallUs / 1000));
    port.Write("ID;");
    std::string got;
    int64_t lastWithout = before;  // the clock's last reading while the reply had not come
    int64_t firstWith = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (firstWith < 0 && std::chrono::steady_clock::now() < deadline) {
        const int64_t now = platform::Microseconds();
        got += port.ReadWaiting(1);
        if (got.find("OM A--S-----D--;") == std::string::npos)
            lastWithout = now;
        else
            firstWith = now;
    }
    ASSERT_GE(firstWith, 0) << got;
    EXPECT_GE(firstWith - before, 50'000);
    EXPECT_LT(lastWithout - before, stallUs / 2) << "the clock ran on while the stalled radio owed the reply";
    // The radio answers in order: the reply to the command after it comes behind it.
    if (got.size() < 18) got += port.ReadUntil("?;");
    EXPECT_EQ(got, "OM A--S-----D--;?;");
    sim.SetProgramClockStandsWhileAnswering(false);
}

TEST_F(SimTest, PacedInputIsTakenAtTheLineRate) {
    sim.SetSpeed(4800);
    port.SetSpeed(4800);
    sim.SetPacing(false, true);
    const int64_t start = platform::Microseconds();
    port.Write(std::string(20, ';'));
    ASSERT_TRUE(sim.WaitForCommandCount(20, 2000));
    EXPECT_EQ(port.ReadCount(20), std::string(20, ';'));
    EXPECT_GE(sim.CommandLog().back().timeUs - start, 20 * 10'000'000LL / 4800);
}

// Whatever the line did before, the program's bytes are taken no faster than the line carries
// them (a long reply or a quiet spell must not let the next command through at once), and a
// whole exchange takes at least the line time of its command and its reply.
TEST_F(SimTest, PacedLineKeepsItsRateWhateverCameBefore) {
    constexpr int64_t kByteUs = 10'000'000LL / 38400;
    const std::string blockRead = "ER000040C0;";  // 64 bytes of bank 0: a 139-byte reply
    struct Case {
        const char* name;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"first bytes on the line", [] {}},
        {"after a long reply", [&] { EXPECT_EQ(port.Exchange(blockRead).size(), 139u); }},
        {"after a quiet spell",
         [&] {
             EXPECT_EQ(port.Exchange(";"), ";");
             std::this_thread::sleep_for(std::chrono::milliseconds(30));
         }},
        {"after unasked output",
         [&] {
             sim.Send(std::string(100, 'x') + ";");
             EXPECT_EQ(port.ReadUntil(";").size(), 101u);
         }},
    };
    sim.SetPacing(true, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        ASSERT_TRUE(sim.WaitUntilSent(2000));
        sim.ClearLogs();
        int64_t start = platform::Microseconds();
        port.Write(std::string(20, ';'));
        ASSERT_TRUE(sim.WaitForCommandCount(20, 2000));
        EXPECT_GE(sim.CommandLog().back().timeUs - start, 20 * kByteUs);
        EXPECT_EQ(port.ReadCount(20), std::string(20, ';'));

        start = platform::Microseconds();
        EXPECT_EQ(port.Exchange(blockRead).size(), 139u);
        EXPECT_GE(platform::Microseconds() - start, (11 + 139) * kByteUs);
    }
}

TEST_F(SimTest, UnaskedBytesReachTheProgram) {
    sim.Send("TB0;");
    EXPECT_EQ(port.ReadUntil(";"), "TB0;");
}

// ----- the cable -----

// A folder of its own for a link, removed with its contents.
struct LinkFolder {
    LinkFolder() {
        char tmpl[] = "/tmp/q7simcableXXXXXX";
        if (::mkdtemp(tmpl)) path = tmpl;
    }
    ~LinkFolder() {
        if (path.empty()) return;
        ::unlink((path + "/radio").c_str());
        ::rmdir(path.c_str());
    }
    std::string path;
};

// Pulled out, the line is as a pulled USB adapter leaves the program's side of it: a read gives
// end of file, a write fails with EIO, poll says hung up, and the device file and the stable link
// are gone. Plugged in again, the line is a new device that the link names, and the radio, which
// kept running, answers as it was set.
TEST(SimCable, PulledOutTheProgramsSideIsHungUpAndPluggedInTheRadioAnswersAgain) {
    LinkFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string link = folder.path + "/radio";
    Simulator sim;
    sim.MakeStableLink(link);
    sim.SetRevision('M', 460);
    const std::string first = sim.SlavePath();
    {
        Port port(link);
        EXPECT_EQ(port.Exchange("RVM;"), "RVM04.60;");
    }
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    sim.Unplug();
    EXPECT_FALSE(sim.Plugged());
    struct stat st {};
    EXPECT_NE(::stat(first.c_str(), &st), 0) << "the device file stays";
    EXPECT_NE(::lstat(link.c_str(), &st), 0) << "the link stays";
    char c = 0;
    EXPECT_EQ(::read(fd, &c, 1), 0) << "a read of a hung-up line is the end of its file";
    errno = 0;
    EXPECT_EQ(::write(fd, "RVM;", 4), -1);
    EXPECT_EQ(errno, EIO);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
    sim.Unplug();  // out already: nothing changes
    ::close(fd);

    sim.Plug();
    EXPECT_TRUE(sim.Plugged());
    char target[256] = {};
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim.SlavePath());
    Port again(link);
    EXPECT_EQ(again.Exchange("RVM;"), "RVM04.60;");
}

// The line goes at a point of the radio's progress, from a command on: once the radio has taken
// the command and then so many bytes more. What came after never reaches it.
TEST(SimCable, PulledOutOnceTheRadioHasTakenACommandAndSoManyBytesMore) {
    struct Case {
        const char* what;
        uint64_t after;
        std::vector<std::string> taken;
    } cases[] = {
        {"at the command", 0, {"RVM;", "RVD;"}},
        {"a command later", 4, {"RVM;", "RVD;", "RVA;"}},
        {"within the next command", 2, {"RVM;", "RVD;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Simulator sim;
        std::atomic<bool> ran{false};
        sim.UnplugAtCommand("rvd;", c.after, [&] { ran = true; });
        Port port(sim.SlavePath());
        port.Write("RVM;RVD;RVA;RVF;");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sim.Plugged() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(sim.Plugged());
        EXPECT_TRUE(ran);
        EXPECT_EQ(sim.Commands(), c.taken);
    }
}

}  // namespace
