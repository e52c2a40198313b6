// The serial port against our own pseudo-terminal master as the far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "platform/Serial.h"
#include "platform/Time.h"
#include "support/NoDrain.h"
#include "support/OrdinaryUser.h"

namespace {

using platform::Serial;

// A pseudo-terminal as the far end of a port: its master reads without blocking, and both ends
// close with it.
struct Pty {
    Pty() {
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        CloseMaster();
        if (slave >= 0) ::close(slave);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    bool Ok() const { return master >= 0 && slave >= 0; }
    void CloseMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    int master = -1, slave = -1;
    char name[256] = {};
};

class SerialTest : public ::testing::Test {
protected:
    void SetUp() override {
        int slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master_, &slave, name, nullptr, nullptr), 0);
        slavePath_ = name;
        ASSERT_TRUE(port_.Open(slavePath_)) << port_.LastError();
        ::close(slave);  // the port holds its own descriptor
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    void TearDown() override {
        port_.Close();
        CloseMaster();
    }
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }

    // The far end sends.
    void Send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
            } else {
                pollfd p{master_, POLLOUT, 0};
                ASSERT_GE(::poll(&p, 1, 1000), 0);
            }
        }
    }
    // The far end receives exactly n bytes (or what came within the deadline).
    std::string Receive(size_t n, int timeoutMs = 3000) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[4096];
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                const ssize_t r = ::read(master_, buf, std::min(sizeof buf, n - got.size()));
                if (r > 0) got.append(buf, size_t(r));
            }
        }
        return got;
    }
    // Polls the port the way the radio exchanges do: sleeps, no event processing.
    bool WaitForBytes(size_t n, int timeoutMs = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (port_.BytesAvailable() < n) {
            if (std::chrono::steady_clock::now() > end) return false;
            platform::Sleep(1);
        }
        return true;
    }
    template <class Pred>
    static bool DoEventsUntil(Pred pred, int timeoutMs = 3000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            platform::DoEvents(5);
        }
        return true;
    }
    termios MasterView() {
        termios tio{};
        EXPECT_EQ(::tcgetattr(master_, &tio), 0);
        return tio;
    }

    int master_ = -1;
    std::string slavePath_;
    Serial port_;
};

std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s.push_back(char(i));
    return s;
}

// CPU time this thread used while processing events for the given wall time, as a share of it.
// An idle event loop stays far below 1; a notifier that keeps firing takes it near 1.
double BusyShareWhileProcessingEvents(int ms) {
    rusage before{}, after{};
    getrusage(RUSAGE_THREAD, &before);
    const auto t0 = std::chrono::steady_clock::now();
    platform::DoEvents(ms);
    const auto wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    getrusage(RUSAGE_THREAD, &after);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    const double cpu =
        secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    return cpu / wall;
}

TEST_F(SerialTest, PolledReadsWorkWithoutTheEventLoop) {
    Send("FA00014060000;");
    ASSERT_TRUE(WaitForBytes(14));
    EXPECT_EQ(port_.LookAhead(), "FA00014060000;");
    EXPECT_EQ(port_.LookAhead(), "FA00014060000;") << "look-ahead must not take";
    EXPECT_EQ(port_.Read(2), "FA");
    EXPECT_EQ(port_.BytesAvailable(), 12u);
    EXPECT_EQ(port_.Read(5), "00014");
    EXPECT_EQ(port_.ReadAll(), "060000;");
    EXPECT_EQ(port_.ReadAll(), "");
    EXPECT_EQ(port_.Read(10), "");

    // Read(n) with fewer bytes than asked takes what is there.
    Send("ID;");
    ASSERT_TRUE(WaitForBytes(3));
    EXPECT_EQ(port_.Read(100), "ID;");
}

TEST_F(SerialTest, WriteReachesTheFarEnd) {
    ASSERT_TRUE(port_.Write("BR3;"));
    port_.XmitWait();
    EXPECT_EQ(Receive(4), "BR3;");
    EXPECT_TRUE(port_.Write(""));
}

TEST_F(SerialTest, LargeWriteWhileTheFarEndIsSlowToRead) {
    // More than the pseudo-terminal holds at once: Write must wait for room, not drop bytes.
    std::string block;
    for (int i = 0; i < 200000; ++i) block.push_back(char('A' + i % 26));
    std::string got;
    std::thread reader([&] { got = Receive(block.size(), 10000); });
    EXPECT_TRUE(port_.Write(block)) << port_.LastError();
    reader.join();
    EXPECT_EQ(got, block);
}

TEST_F(SerialTest, FlushDiscardsWhatWasNotTaken) {
    Send("stale reply;");
    ASSERT_TRUE(WaitForBytes(12));
    port_.Flush();
    EXPECT_EQ(port_.BytesAvailable(), 0u);
    EXPECT_EQ(port_.LookAhead(), "");
    Send("OK;");
    ASSERT_TRUE(WaitForBytes(3));
    EXPECT_EQ(port_.ReadAll(), "OK;");
}

// An answer a busy machine is slow to bring is still taken and dropped: while a test holds the
// program's clock (its simulated radio is working on what was written), the quiet the discard
// waits for does not pass.
TEST_F(SerialTest, DiscardUntilQuietWaitsForItsQuietOnTheProgramsClock) {
    std::atomic<bool> over{false};
    platform::HoldClockForTesting();
    std::thread discard([&] {
        port_.DiscardUntilQuiet(50, 1000);
        over = true;
    });
    // Real time, well beyond the quiet.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(over) << "the quiet passed with the program's clock standing";
    Send("?;");
    platform::ReleaseClockForTesting();
    discard.join();
    EXPECT_EQ(port_.BytesAvailable(), 0u) << "the late answer was left for the next reader";
    Send("OK;");
    ASSERT_TRUE(WaitForBytes(3));
    EXPECT_EQ(port_.ReadAll(), "OK;");
}

TEST_F(SerialTest, AllByteValuesRoundTripBothWays) {
    const std::string bytes = AllBytes() + AllBytes();

    Send(bytes);
    ASSERT_TRUE(WaitForBytes(bytes.size()));
    EXPECT_EQ(port_.ReadAll(), bytes);

    ASSERT_TRUE(port_.Write(bytes));
    EXPECT_EQ(Receive(bytes.size()), bytes);
}

TEST_F(SerialTest, LineSettingsAreRaw8N1WithoutHandshake) {
    const termios tio = MasterView();
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(tio.c_cflag & PARENB);
    EXPECT_FALSE(tio.c_cflag & CSTOPB);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    EXPECT_TRUE(tio.c_cflag & CREAD);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
    EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(tio.c_oflag & OPOST);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B38400));
    EXPECT_EQ(port_.Baud(), 38400);
}

TEST_F(SerialTest, SpeedIsSetOnTheLine) {
    const struct {
        int bps;
        speed_t code;
    } cases[] = {{4800, B4800},   {9600, B9600},   {19200, B19200},
                 {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bps);
        ASSERT_TRUE(port_.SetBaud(c.bps));
        EXPECT_EQ(port_.Baud(), c.bps);
        const termios tio = MasterView();
        EXPECT_EQ(cfgetospeed(&tio), c.code);
        EXPECT_EQ(cfgetispeed(&tio), c.code);
    }
    for (int bad : {0, -1, 1200, 38401}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(port_.SetBaud(bad));
        EXPECT_EQ(port_.Baud(), 115200);
    }
}

TEST_F(SerialTest, SettingsChosenWhileClosedApplyAtOpenAndSurviveReset) {
    port_.Close();
    EXPECT_FALSE(port_.IsOpen());
    ASSERT_TRUE(port_.SetBaud(9600));
    port_.SetRTS(false);  // pseudo-terminals have no RTS line; must be harmless
    ASSERT_TRUE(port_.Open(slavePath_)) << port_.LastError();
    termios tio = MasterView();
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
    port_.SetRTS(true);

    Send("left over");
    ASSERT_TRUE(WaitForBytes(9));
    ASSERT_TRUE(port_.Reset()) << port_.LastError();
    EXPECT_TRUE(port_.IsOpen());
    EXPECT_EQ(port_.Path(), slavePath_);
    EXPECT_EQ(port_.Baud(), 9600);
    tio = MasterView();
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
    EXPECT_EQ(port_.BytesAvailable(), 0u);
    Send("IF;");
    ASSERT_TRUE(WaitForBytes(3));
    EXPECT_EQ(port_.ReadAll(), "IF;");
}

TEST_F(SerialTest, ClosedPortReadsNothingAndRefusesWrites) {
    port_.Close();
    // A reset makes a new speed take effect on the open port; it never opens a closed one (the
    // port the user left behind by choosing another).
    EXPECT_FALSE(port_.Reset());
    EXPECT_FALSE(port_.IsOpen());
    EXPECT_FALSE(port_.Write("FA;"));
    EXPECT_EQ(port_.ReadAll(), "");
    EXPECT_EQ(port_.LookAhead(), "");
    EXPECT_EQ(port_.BytesAvailable(), 0u);
    port_.Flush();
    port_.XmitWait();
}

// The port's last words go out, or, on a line that takes nothing (its far end stopped reading),
// are given up at their deadline; either way the port takes no write after them, from any thread,
// and still reads.
TEST(SerialLastWords, AfterThemThePortTakesNoWrite) {
    struct Case {
        const char* name;
        bool lineFull;
    };
    for (const Case& c : {Case{"a line that takes them", false}, Case{"a line that takes nothing", true}}) {
        SCOPED_TRACE(c.name);
        int master = -1, slave = -1;
        char name[256] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
        Serial port;
        ASSERT_TRUE(port.Open(name)) << port.LastError();
        if (c.lineFull) {
            // Until it takes nothing more, in ever smaller pieces, and again after the system
            // has had a moment to move what it took on to the far end's own buffer.
            const std::string filler(4096, ' ');
            for (bool took = true; took;) {
                took = false;
                for (size_t piece : {4096, 256, 16, 1})
                    while (::write(slave, filler.data(), piece) > 0) took = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        } else {
            ASSERT_TRUE(port.Write("FA1;")) << port.LastError();
        }
        const bool said =
            port.WriteLast("RX;", std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
        EXPECT_EQ(said, !c.lineFull) << port.LastError();
        const uint64_t written = port.TotalWritten();
        EXPECT_FALSE(port.Write("TX;"));
        bool otherThread = true;
        std::thread([&] { otherThread = port.Write("TX;"); }).join();
        EXPECT_FALSE(otherThread);
        EXPECT_EQ(port.TotalWritten(), written);
        if (!c.lineFull) {
            std::string got;
            char buf[16];
            for (int i = 0; i < 3000 && got.size() < 7; ++i) {
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, size_t(n));
                else
                    platform::Sleep(1);
            }
            EXPECT_EQ(got, "FA1;RX;");
        }
        EXPECT_EQ(::write(master, "IF;", 3), 3);
        for (int i = 0; i < 3000 && port.BytesAvailable() < 3; ++i) platform::Sleep(1);
        EXPECT_EQ(port.ReadAll(), "IF;");
        port.Close();
        ::close(slave);
        ::close(master);
    }
}

// A thread waiting for a drain that never ends (a line that takes the bytes but never reports
// them sent) keeps nobody off the port: the last words still reach the far end, and every wait
// for the drain, theirs and the other thread's, gives up at its bound; one drain is left waiting,
// not one per wait.
TEST(SerialLastWords, GoOutWhileAnotherThreadWaitsForADrainThatNeverEnds) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    Serial port;
    ASSERT_TRUE(port.Open(pty.name)) << port.LastError();
    {
        testsupport::NoDrain noDrain;
        ASSERT_TRUE(port.Write("TX;"));
        bool drained = true;
        std::thread waiter([&] { drained = port.XmitWait(); });
        ASSERT_TRUE(testsupport::NoDrain::WaitUntilWaiting(1));
        std::string why;
        EXPECT_FALSE(
            port.WriteLast("RX;", std::chrono::steady_clock::now() + std::chrono::milliseconds(300), &why));
        EXPECT_EQ(why, "The port had not sent them by the deadline");
        std::string got;
        char buf[16];
        for (int i = 0; i < 3000 && got.size() < 6; ++i) {
            const ssize_t n = ::read(pty.master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, size_t(n));
            else
                platform::Sleep(1);
        }
        EXPECT_EQ(got, "TX;RX;");
        waiter.join();
        EXPECT_FALSE(drained);
        EXPECT_EQ(testsupport::NoDrain::Waiting(), 1);
    }
    port.Close();
}

// A drain left waiting on a device that stopped taking bytes holds up nothing on the next one:
// once the user has chosen another port, its drains and its last words end as its own line does.
TEST(SerialDrain, ADrainLeftOnAClosedDeviceHoldsUpNoneOnTheNextOne) {
    Pty ptys[2];
    ASSERT_TRUE(ptys[0].Ok() && ptys[1].Ok());
    const char* names[2] = {ptys[0].name, ptys[1].name};
    Serial port;
    ASSERT_TRUE(port.Open(names[0])) << port.LastError();
    {
        testsupport::NoDrain noDrain(names[0]);
        ASSERT_TRUE(port.Write("TX;"));
        EXPECT_FALSE(port.XmitWait(std::chrono::steady_clock::now() + std::chrono::milliseconds(100)));
        ASSERT_TRUE(testsupport::NoDrain::WaitUntilWaiting(1));
        // Another port chosen: the first one's drain still waits.
        ASSERT_TRUE(port.Open(names[1])) << port.LastError();
        ASSERT_TRUE(port.Write("RX;"));
        EXPECT_TRUE(port.XmitWait(std::chrono::steady_clock::now() + std::chrono::seconds(30)))
            << "the new port's drain waited for the old one's";
        std::string why;
        EXPECT_TRUE(port.WriteLast("", std::chrono::steady_clock::now() + std::chrono::seconds(30), &why))
            << why;
        EXPECT_EQ(testsupport::NoDrain::Waiting(), 1);
    }
    port.Close();
}

// The same device opened again (a speed probe, a load's reopening) still waits for the drain
// left on it: however often it is reopened and waited for, one drain waits, not one more each time.
TEST(SerialDrain, ADeviceReopenedKeepsOneDrainWaiting) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    Serial port;
    ASSERT_TRUE(port.Open(pty.name)) << port.LastError();
    {
        testsupport::NoDrain noDrain;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(port.Write(";;"));
            EXPECT_FALSE(port.XmitWait(std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
            ASSERT_TRUE(testsupport::NoDrain::WaitUntilWaiting(1));
            ASSERT_TRUE(port.Reset()) << port.LastError();
        }
        EXPECT_EQ(testsupport::NoDrain::Waiting(), 1);
    }
    port.Close();
}

// A change of speed lets what was written go out at the old speed first, but on a line that never
// drains it waits only for the drain's bound, not for good, and holds nobody off the port
// meanwhile: the speed is then the one asked for.
TEST(SerialDrain, ASpeedChangeOnALineThatNeverDrainsEndsAtTheDrainsBound) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    Serial port;
    ASSERT_TRUE(port.Open(pty.name)) << port.LastError();
    std::atomic<bool> returned{false}, other{false};
    bool changed = false;
    std::thread change, look;
    {
        testsupport::NoDrain noDrain;
        ASSERT_TRUE(port.Write("BR2;"));
        change = std::thread([&] {
            changed = port.SetBaud(19200);
            returned = true;
        });
        ASSERT_TRUE(testsupport::NoDrain::WaitUntilWaiting(1));
        // Another thread is not kept off the port by the wait.
        look = std::thread([&] {
            (void)port.BytesAvailable();
            other = true;
        });
        for (int i = 0; i < 60000 && !(returned && other); ++i) platform::Sleep(1);
        EXPECT_TRUE(other) << "the speed change holds the port while it waits for the drain";
        EXPECT_TRUE(returned) << "the speed change waits for a drain that never ends";
    }
    // The drains are let go first: a thread still inside one would never be joined.
    change.join();
    look.join();
    EXPECT_TRUE(changed) << port.LastError();
    EXPECT_EQ(port.Baud(), 19200);
    termios tio{};
    ASSERT_EQ(::tcgetattr(pty.slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B19200));
    port.Close();
}

// No drain follows last words whose write failed: on a line whose far end has gone (the write
// fails at once) they end at once, not at their deadline in a drain that never returns.
TEST(SerialLastWords, NoDrainAfterAWriteThatFailed) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    Serial port;
    ASSERT_TRUE(port.Open(pty.name)) << port.LastError();
    pty.CloseMaster();
    std::atomic<bool> returned{false};
    bool said = true;
    std::thread last;
    {
        testsupport::NoDrain noDrain;
        last = std::thread([&] {
            said = port.WriteLast("RX;", std::chrono::steady_clock::now() + std::chrono::seconds(60));
            returned = true;
        });
        // It returns, or it waits in a drain.
        for (int i = 0; i < 60000 && !returned && testsupport::NoDrain::Waiting() == 0; ++i)
            platform::Sleep(1);
        EXPECT_TRUE(returned) << "a drain after the write failed";
    }
    last.join();
    EXPECT_FALSE(said);
    port.Close();
}

// A device that never stops sending and never ends a reply (a GPS receiver's sentences on the
// wrong port): what nobody takes is kept to the newest bytes, within the bound however much comes,
// and a reply that comes after them is there whole, at the end.
TEST_F(SerialTest, ADeviceThatNeverStopsSendingIsKeptToTheNewestBytes) {
    const std::string sentence = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    std::string flood;
    while (flood.size() < 64 * 1024) flood += sentence;
    constexpr uint64_t kSent = 8 * 1024 * 1024;
    uint64_t sent = 0;
    size_t most = 0;
    while (sent < kSent) {
        const ssize_t n = ::write(master_, flood.data(), flood.size());
        if (n > 0) sent += uint64_t(n);
        (void)port_.WaitForData(1);
        most = std::max(most, port_.BytesAvailable());
    }
    EXPECT_LE(most, Serial::kReceiveLimit);
    EXPECT_GE(most, Serial::kReceiveLimit / 2) << "the newest bytes are not kept";
    Send("RVM04.52;");
    std::string seen;
    for (int i = 0; i < 3000; ++i) {
        seen = port_.LookAhead();
        if (seen.size() >= 9 && seen.compare(seen.size() - 9, 9, "RVM04.52;") == 0) break;
        platform::Sleep(1);
    }
    ASSERT_GE(seen.size(), 9u);
    EXPECT_EQ(seen.substr(seen.size() - 9), "RVM04.52;");
    EXPECT_LE(seen.size(), Serial::kReceiveLimit);
    // What is kept is the sentences' own bytes, the oldest of them dropped.
    EXPECT_NE(seen.find(sentence), std::string::npos);
}

TEST_F(SerialTest, SecondThreadUsesThePortWhileTheMainThreadWrites) {
    std::string farEndData;
    for (int i = 0; i < 3000; ++i) farEndData.push_back(char(i * 7 % 256));
    constexpr int kMessages = 200;

    std::string threadGot;
    std::thread clock([&] {
        for (int i = 0; i < kMessages; ++i) port_.Write("TM" + std::to_string(1000 + i) + ";");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (threadGot.size() < farEndData.size() && std::chrono::steady_clock::now() < end) {
            threadGot += port_.Read(7);
            platform::Sleep(0);
        }
    });
    Send(farEndData);
    for (int i = 0; i < kMessages; ++i) {
        port_.Write("MN" + std::to_string(1000 + i) + ";");
        port_.LookAhead();  // also fills the buffer from this thread
        port_.BytesAvailable();
    }
    const std::string wire = Receive(size_t(2 * kMessages * 7));
    clock.join();

    EXPECT_EQ(threadGot, farEndData);
    // Each write arrives whole, and each thread's writes in order.
    ASSERT_EQ(wire.size(), size_t(2 * kMessages * 7));
    int nextTM = 1000, nextMN = 1000;
    for (size_t i = 0; i < wire.size(); i += 7) {
        const std::string msg = wire.substr(i, 7);
        ASSERT_EQ(msg[6], ';') << msg;
        const int number = std::stoi(msg.substr(2, 4));
        if (msg.compare(0, 2, "TM") == 0)
            EXPECT_EQ(number, nextTM++);
        else if (msg.compare(0, 2, "MN") == 0)
            EXPECT_EQ(number, nextMN++);
        else
            ADD_FAILURE() << msg;
    }
}

TEST_F(SerialTest, DataAvailableIsRaisedAndLeftoverDataDoesNotRepeatIt) {
    int calls = 0;
    port_.DataAvailable = [&] { ++calls; };  // takes nothing: the bytes are for a polling exchange
    Send("abc");
    ASSERT_TRUE(DoEventsUntil([&] { return calls >= 1; }));
    platform::DoEvents(100);
    EXPECT_EQ(calls, 1) << "bytes left in the buffer must not raise the event again";
    EXPECT_EQ(port_.LookAhead(), "abc");
    EXPECT_LT(BusyShareWhileProcessingEvents(200), 0.5);

    Send("d");
    ASSERT_TRUE(DoEventsUntil([&] { return calls >= 2; }));
    EXPECT_EQ(port_.ReadAll(), "abcd");
    platform::DoEvents(50);
    EXPECT_EQ(calls, 2);
}

TEST_F(SerialTest, HandlerThatReadsGetsEverything) {
    std::string got;
    port_.DataAvailable = [&] { got += port_.ReadAll(); };
    const std::string bytes = AllBytes();
    Send(bytes);
    ASSERT_TRUE(DoEventsUntil([&] { return got.size() >= bytes.size(); }));
    EXPECT_EQ(got, bytes);
}

TEST_F(SerialTest, BytesFoundByAPollAreAnnouncedIfStillThere) {
    int calls = 0;
    port_.DataAvailable = [&] { ++calls; };

    // Taken by the poll before events run: nothing to announce.
    Send("FA;");
    ASSERT_TRUE(WaitForBytes(3));
    EXPECT_EQ(port_.ReadAll(), "FA;");
    platform::DoEvents(50);
    EXPECT_EQ(calls, 0);

    // Left in the buffer by the poll: announced once.
    Send("unasked");
    ASSERT_TRUE(WaitForBytes(7));
    platform::DoEvents(50);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(port_.LookAhead(), "unasked");
}

TEST_F(SerialTest, HandlerThatProcessesEventsIsNotReentered) {
    int calls = 0, depth = 0, maxDepth = 0;
    port_.DataAvailable = [&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        if (calls == 1) {
            Send("more");
            platform::DoEvents(100);  // the new bytes are collected but not announced here
            EXPECT_EQ(port_.LookAhead(), "firstmore");
        }
        --depth;
    };
    Send("first");
    ASSERT_TRUE(DoEventsUntil([&] { return calls >= 2; }));
    EXPECT_EQ(maxDepth, 1);
    platform::DoEvents(50);
    EXPECT_EQ(calls, 2) << "raised again once for the bytes that came during the handler";
    EXPECT_EQ(port_.ReadAll(), "firstmore");
}

TEST_F(SerialTest, HandlerMayCloseOrDestroyThePort) {
    port_.DataAvailable = [&] { port_.Close(); };
    Send("x");
    ASSERT_TRUE(DoEventsUntil([&] { return !port_.IsOpen(); }));
    platform::DoEvents(20);

    auto other = std::make_unique<Serial>();
    ASSERT_TRUE(other->Open(slavePath_));
    bool destroyed = false;
    other->DataAvailable = [&] {
        other.reset();
        destroyed = true;
    };
    Send("y");
    ASSERT_TRUE(DoEventsUntil([&] { return destroyed; }));
    platform::DoEvents(20);
}

TEST_F(SerialTest, HangUpOfTheFarEndIsNoDataNotACrashOrSpin) {
    int calls = 0;
    port_.DataAvailable = [&] { ++calls; };
    Send("last;");
    ASSERT_TRUE(WaitForBytes(5));
    CloseMaster();

    EXPECT_EQ(port_.LookAhead(), "last;") << "what arrived before the hang-up is kept";
    EXPECT_EQ(port_.ReadAll(), "last;");
    EXPECT_EQ(port_.ReadAll(), "");
    EXPECT_EQ(port_.BytesAvailable(), 0u);
    EXPECT_FALSE(port_.LastError().empty());
    EXPECT_TRUE(port_.IsOpen()) << "nothing closes the port behind the program's back";
    EXPECT_FALSE(port_.Write("FA;"));
    EXPECT_LT(BusyShareWhileProcessingEvents(200), 0.5) << "a hung-up descriptor must not keep the loop busy";
    EXPECT_LE(calls, 1);
}

// The window hears once that the device went, and once that the port closed; a closed port
// and a reopened one are not gone.
TEST_F(SerialTest, DisconnectedOnceWhenTheDeviceGoesAndWhenThePortCloses) {
    int calls = 0;
    port_.Disconnected = [&] { ++calls; };
    EXPECT_FALSE(port_.Gone());
    platform::DoEvents(20);
    EXPECT_EQ(calls, 0);

    CloseMaster();
    ASSERT_TRUE(DoEventsUntil([&] { return calls > 0; })) << "heard without a read of the program's";
    EXPECT_TRUE(port_.Gone());
    EXPECT_TRUE(port_.IsOpen());
    EXPECT_EQ(port_.ReadAll(), "");
    platform::DoEvents(50);
    EXPECT_EQ(calls, 1);

    port_.Close();
    ASSERT_TRUE(DoEventsUntil([&] { return calls > 1; }));
    EXPECT_FALSE(port_.Gone());
    port_.Close();
    platform::DoEvents(50);
    EXPECT_EQ(calls, 2) << "closing a closed port is no news";
}

// ---- a device that goes away ---------------------------------------------------------------

// However the device went (its far end hung up, or its device file removed while the line is
// still there, as a link to an adapter goes with it), the port is no longer live: a wait for a
// reply returns at once, a drain of the program's clock is no wait, the device is not opened
// again behind the owner's back, and the window hears of it once. The port stays open for its
// owner to close. The clock stands still meanwhile: a wait that counted on it would never end.
TEST_F(SerialTest, EveryWaitOnADeviceThatWentAwayEndsAtOnce) {
    enum class Way { HangUp, FileRemoved };
    for (const Way way : {Way::HangUp, Way::FileRemoved}) {
        SCOPED_TRACE(way == Way::HangUp ? "its far end hung up" : "its device file removed");
        Pty pty;
        ASSERT_TRUE(pty.Ok());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string link = dir.filePath("adapter").toStdString();
        ASSERT_EQ(::symlink(pty.name, link.c_str()), 0);
        Serial port;
        ASSERT_TRUE(port.Open(link)) << port.LastError();
        int heard = 0;
        port.Disconnected = [&] { ++heard; };
        EXPECT_TRUE(port.Live());

        if (way == Way::HangUp) {
            pty.CloseMaster();
        } else {
            ASSERT_EQ(::unlink(link.c_str()), 0);
        }
        platform::HoldClockForTesting();
        EXPECT_TRUE(port.Gone());
        EXPECT_FALSE(port.Live());
        EXPECT_TRUE(port.IsOpen());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(port.WaitForData(60000));
        port.DiscardUntilQuiet(60000, 60000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30))
            << "a wait on the gone device ran to its end";
        EXPECT_FALSE(port.Reset());
        EXPECT_EQ(port.LastError(), "Device disconnected");
        EXPECT_TRUE(port.IsOpen()) << "its owner closes it";
        if (way == Way::HangUp) {
            EXPECT_FALSE(port.Write("RVM;")) << "a hung-up line takes nothing";
            EXPECT_FALSE(port.XmitWait());
        }
        platform::ReleaseClockForTesting();
        ASSERT_TRUE(DoEventsUntil([&] { return heard > 0; }));
        platform::DoEvents(20);
        EXPECT_EQ(heard, 1);
        port.Close();
        EXPECT_FALSE(port.Live());
    }
}

// A write that meets a hung-up line tells why, and marks the device gone.
TEST_F(SerialTest, AWriteToAHungUpLineFailsWithItsReason) {
    Pty pty;
    ASSERT_TRUE(pty.Ok());
    Serial port;
    ASSERT_TRUE(port.Open(pty.name));
    pty.CloseMaster();
    EXPECT_FALSE(port.Write("KY ;"));
    EXPECT_EQ(port.LastError().rfind("Device disconnected", 0), 0u) << port.LastError();
    EXPECT_TRUE(port.Gone());
    EXPECT_FALSE(port.Write("RX;"));
    EXPECT_EQ(port.LastError(), "Device disconnected");
}

// ---- opening errors ------------------------------------------------------------------------

TEST(SerialOpen, FailuresGiveAReasonAndLeaveThePortClosed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string plain = dir.filePath("plain.txt").toStdString();
    ::close(::open(plain.c_str(), O_CREAT | O_WRONLY, 0644));

    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/dev/does-not-exist", "No such device"},
        {plain, "Not a serial device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Serial port;
        EXPECT_FALSE(port.Open(c.path));
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.LastError(), c.reason);
        EXPECT_EQ(port.ReadAll(), "");
    }
}

TEST(SerialOpen, PermissionDenied) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder may be entered by anyone: the refusal must come from the device file itself.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0755), 0);
    const std::string locked = dir.filePath("locked").toStdString();
    const int fd = ::open(locked.c_str(), O_CREAT | O_WRONLY, 0000);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Root is never refused by file permissions; the open runs as an ordinary user.
    const std::string outcome = testsupport::AsOrdinaryUser([&] {
        Serial port;
        const bool opened = port.Open(locked);
        return std::string(opened ? "opened" : "refused") + (port.IsOpen() ? ", open" : ", closed") + ": " +
               port.LastError();
    });
    EXPECT_EQ(outcome, "refused, closed: Permission denied");
}

TEST(SerialOpen, FailedOpenClosesThePreviousPort) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    Serial port;
    ASSERT_TRUE(port.Open(name));
    EXPECT_TRUE(port.LastError().empty());
    EXPECT_FALSE(port.Open("/dev/does-not-exist"));
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(port.Open(name)) << "a successful open clears the error";
    EXPECT_TRUE(port.LastError().empty());
    port.Close();
    ::close(slave);
    ::close(master);
}

// ---- port listing --------------------------------------------------------------------------

TEST(SerialList, ExtraPortsFromTheEnvironmentComeLastInTheirOrder) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const std::string pty = name;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string link = dir.filePath("radio").toStdString();
    ASSERT_EQ(::symlink(pty.c_str(), link.c_str()), 0);

    const char* old = std::getenv("Q7_SERIAL_PORTS");
    const std::string saved = old ? old : "";
    const std::string env = link + ":/dev/does-not-exist::" + pty + ":" + link;
    setenv("Q7_SERIAL_PORTS", env.c_str(), 1);
    const auto ports = platform::ListSerialPorts();
    if (old)
        setenv("Q7_SERIAL_PORTS", saved.c_str(), 1);
    else
        unsetenv("Q7_SERIAL_PORTS");

    ASSERT_GE(ports.size(), 2u);
    const auto& a = ports[ports.size() - 2];
    const auto& b = ports[ports.size() - 1];
    EXPECT_EQ(a.path, link);
    EXPECT_EQ(a.name, link);
    EXPECT_EQ(b.path, pty);
    EXPECT_EQ(b.name, pty.substr(5)) << "names under /dev drop the /dev/ prefix";
    EXPECT_EQ(b.name.rfind("pts/", 0), 0u);
    for (size_t i = 0; i + 2 < ports.size(); ++i) {
        EXPECT_NE(ports[i].path, link);
        EXPECT_NE(ports[i].path, pty);
        EXPECT_NE(ports[i].path, "/dev/does-not-exist");
        EXPECT_EQ(ports[i].path, "/dev/" + ports[i].name);
    }

    // The listed device opens.
    Serial port;
    EXPECT_TRUE(port.Open(b.path)) << port.LastError();
    ::close(slave);
    ::close(master);
}

TEST(SerialList, WithoutExtraPortsOnlySystemDevices) {
    const char* old = std::getenv("Q7_SERIAL_PORTS");
    const std::string saved = old ? old : "";
    unsetenv("Q7_SERIAL_PORTS");
    const auto ports = platform::ListSerialPorts();
    if (old) setenv("Q7_SERIAL_PORTS", saved.c_str(), 1);
    std::set<std::string> paths;
    for (const auto& p : ports) {
        EXPECT_TRUE(paths.insert(p.path).second) << "duplicate " << p.path;
        EXPECT_EQ(p.path.rfind("/dev/", 0), 0u) << p.path;
        EXPECT_EQ(p.path.find("/dev/pts/"), std::string::npos) << p.path;
    }
}

}  // namespace
