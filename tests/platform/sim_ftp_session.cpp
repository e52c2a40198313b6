// The FTP session against a real local FTP server: each operation reports its own end on the
// main thread, faults end the operation with an error in bounded time, the password never shows,
// and the event loop stays responsive while a slow transfer runs on the worker thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/FTPSession.h"
#include "platform/Time.h"
#include "platform/Timer.h"
#include "support/FtpServer.h"
#include "support/OpenDescriptors.h"

using platform::FTPSession;
using testsupport::FtpServer;

using testsupport::OpenDescriptors;

namespace {

const char* kPassword = "secret-word@example.org";

struct Outcome {
    bool done = false;
    bool ok = false;
    std::string text;
    std::thread::id thread;
    int calls = 0;
};

// Waits, letting events run, until `ready` holds (or 60 s passed, which no case needs).
bool WaitFor(const std::function<bool()>& ready) {
    const int64_t start = platform::Microseconds();
    while (!ready() && platform::Microseconds() - start < 60'000'000) platform::DoEvents(5);
    return ready();
}

bool Await(const std::shared_ptr<Outcome>& o) {
    return WaitFor([&] { return o->done; });
}

FTPSession::Done Record(const std::shared_ptr<Outcome>& o) {
    return [o](bool ok, const std::string& text) {
        o->done = true;
        o->ok = ok;
        o->text = text;
        o->thread = std::this_thread::get_id();
        ++o->calls;
    };
}

// The same for a name listing, whose text goes to `listing` (when given).
auto RecordList(const std::shared_ptr<Outcome>& o, std::string* listing = nullptr) {
    return [o, listing](bool ok, const std::string& l, const std::string& error) {
        o->done = true;
        o->ok = ok;
        o->text = error;
        if (listing) *listing = l;
    };
}

// A local file for a download, created (or emptied) and open for writing; the session takes the
// descriptor over.
int Create(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FtpSessionTest : public ::testing::Test {
protected:
    std::unique_ptr<FTPSession> Session(int timeoutSeconds = 60) {
        FTPSession::Settings s;
        s.host = "127.0.0.1";
        s.port = server.Port();
        s.password = kPassword;
        s.timeoutSeconds = timeoutSeconds;
        auto session = std::make_unique<FTPSession>(s);
        session->Response = [this](const std::string& line) { responses.push_back(line); };
        session->Status = [this](const std::string& line) { statuses.push_back(line); };
        return session;
    }

    // A session logged on in /Q7/firmware of a server that sends the first half of the 2 MB
    // "big.hex" and then holds the rest until the test releases it.
    std::unique_ptr<FTPSession> SessionWithHeldFile() {
        server.Put("big.hex", std::string(2'000'000, 'x'));
        EXPECT_TRUE(server.Start({"--hold", "big.hex"}));
        auto s = Session();
        s->Progress = [this](int64_t bytes) { progress = bytes; };
        EXPECT_TRUE(Run([&](auto done) { s->Logon(done); }));
        EXPECT_TRUE(Run([&](auto done) { s->ChangeDir("/Q7/firmware", done); }));
        return s;
    }

    bool Run(const std::function<void(FTPSession::Done)>& op, std::string* text = nullptr) {
        auto o = std::make_shared<Outcome>();
        op(Record(o));
        EXPECT_TRUE(Await(o));
        EXPECT_EQ(o->thread, std::this_thread::get_id());
        if (text) *text = o->text;
        return o->ok;
    }

    FtpServer server;
    QTemporaryDir local;
    std::vector<std::string> responses;
    std::vector<std::string> statuses;
    int64_t progress = 0;  // bytes received, as the session last reported them
};

TEST_F(FtpSessionTest, LogsOnListsAndDownloadsWithoutShowingThePassword) {
    const std::string hex = testsupport::MakeHex(3000);
    server.Put("hmcu0460.hex", hex);
    server.Put("hdsp0301.hex", "x");
    ASSERT_TRUE(server.Start());
    auto s = Session();

    EXPECT_TRUE(Run([&](auto done) { s->Logon(done); }));
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), "Connecting to 127.0.0.1. Please be patient, this takes a few seconds.");
    EXPECT_TRUE(Run([&](auto done) { s->ChangeDir("/Q7/firmware", done); }));

    auto listed = std::make_shared<Outcome>();
    std::string listing;
    s->GetNameList(RecordList(listed, &listing));
    ASSERT_TRUE(Await(listed));
    EXPECT_TRUE(listed->ok);
    EXPECT_NE(listing.find("hmcu0460.hex"), std::string::npos);
    EXPECT_NE(listing.find("hdsp0301.hex"), std::string::npos);

    const std::string target = local.filePath("copy.hex").toStdString();
    std::string text;
    EXPECT_TRUE(Run([&](auto done) { s->GetFile("hmcu0460.hex", Create(target), done); }, &text));
    EXPECT_EQ(text, "File Transfer Complete.");
    EXPECT_EQ(ReadAll(target), hex);
    EXPECT_TRUE(Run([&](auto done) { s->Logoff(done); }, &text));
    EXPECT_EQ(text, "Logoff Complete.");
    EXPECT_FALSE(s->Busy());

    // The protocol lines are reported, the password command without its argument.
    EXPECT_NE(std::find(responses.begin(), responses.end(), "PASS"), responses.end());
    EXPECT_TRUE(std::any_of(responses.begin(), responses.end(),
                            [](const std::string& l) { return l.rfind("RETR hmcu0460.hex", 0) == 0; }));
    for (const auto& l : responses) EXPECT_EQ(l.find("secret-word"), std::string::npos) << l;
    for (const auto& l : statuses) EXPECT_EQ(l.find("secret-word"), std::string::npos) << l;
}

// A server that offers TLS gets it: the session asks for it and, when the server's certificate
// cannot be trusted (this one is self-signed), does not go on in plain text.
TEST_F(FtpSessionTest, UsesTlsWhenTheServerOffersIt) {
    ASSERT_TRUE(server.Start({"--tls"}));
    auto s = Session(10);
    EXPECT_FALSE(Run([&](auto done) { s->Logon(done); }));
    EXPECT_TRUE(std::any_of(responses.begin(), responses.end(),
                            [](const std::string& l) { return l.rfind("AUTH ", 0) == 0; }));
    EXPECT_TRUE(std::any_of(responses.begin(), responses.end(),
                            [](const std::string& l) { return l.rfind("234", 0) == 0; }));
    EXPECT_EQ(std::find(responses.begin(), responses.end(), "PASS"), responses.end());
}

// Each failure ends its own operation with an error text; what the server refused is not done.
TEST_F(FtpSessionTest, RefusedLogonMissingDirectoryAndFailedListingEndTheirOperation) {
    {
        ASSERT_TRUE(server.Start({"--refuse-logon"}));
        auto s = Session();
        std::string text;
        EXPECT_FALSE(Run([&](auto done) { s->Logon(done); }, &text));
        EXPECT_FALSE(text.empty());
        server.Stop();
    }
    FtpServer second;
    ASSERT_TRUE(second.Start({"--fail-list"}));
    FTPSession::Settings st;
    st.host = "127.0.0.1";
    st.port = second.Port();
    st.password = kPassword;
    FTPSession s(st);
    EXPECT_TRUE(Run([&](auto done) { s.Logon(done); }));
    EXPECT_FALSE(Run([&](auto done) { s.ChangeDir("/Q7/nothere", done); }));
    EXPECT_TRUE(Run([&](auto done) { s.ChangeDir("/Q7/firmware", done); }));
    auto listed = std::make_shared<Outcome>();
    s.GetNameList(RecordList(listed));
    ASSERT_TRUE(Await(listed));
    EXPECT_FALSE(listed->ok);
    EXPECT_FALSE(listed->text.empty());
}

// The time-out counts seconds without traffic on the program's clock: a RETR the server never
// answers, and a transfer the server holds halfway, are given up once that much time has passed
// since the last byte, and not before. The test moves the clock instead of waiting.
TEST_F(FtpSessionTest, AStalledTransferIsGivenUpAtTheTimeOut) {
    struct Case {
        const char* option;
        int64_t bytesBeforeStall;
    } cases[] = {{"--stall", 0}, {"--hold", 1'000'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        FtpServer s;
        s.Put("big.hex", std::string(2'000'000, 'x'));
        ASSERT_TRUE(s.Start({c.option, "big.hex"}));
        FTPSession::Settings st;
        st.host = "127.0.0.1";
        st.port = s.Port();
        st.password = kPassword;
        st.timeoutSeconds = 60;
        FTPSession session(st);
        int64_t received = 0;
        session.Progress = [&](int64_t bytes) { received = bytes; };
        ASSERT_TRUE(Run([&](auto done) { session.Logon(done); }));
        ASSERT_TRUE(Run([&](auto done) { session.ChangeDir("/Q7/firmware", done); }));
        auto o = std::make_shared<Outcome>();
        session.GetFile("big.hex", Create(local.filePath("big").toStdString()), Record(o));
        // Under way: the server has the RETR, and has sent what it sends before it stops.
        ASSERT_TRUE(WaitFor([&] { return s.Retrieved().size() == 1 && received >= c.bytesBeforeStall; }));
        platform::DoEvents(300);
        platform::AdvanceClockForTesting(50'000);  // 50 s of silence: not yet given up
        platform::DoEvents(1500);
        EXPECT_FALSE(o->done);
        platform::AdvanceClockForTesting(11'000);  // past 60 s
        const int64_t start = platform::Microseconds();
        ASSERT_TRUE(Await(o));
        EXPECT_LT(platform::Microseconds() - start, 10'000'000);  // about a second; more on a busy machine
        EXPECT_FALSE(o->ok);
        EXPECT_EQ(o->text, "No traffic from the server for 60 seconds");
    }
}

// A transfer that only trickles is given up as a silent one is: once its data has begun, less
// than 256 bytes a second over a stretch of the time-out (2 s here) stalls it, a listing as a
// download, though a byte comes every 0.2 s and so it is never silent that long. On the logon's
// connection that is all the error says; on a connection made anew for the transfer, as the one
// after a stall is, it says the server only trickles. At 2,000 bytes a second, eight times the
// least, a listing and a file of 10,000 bytes arrive whole.
TEST_F(FtpSessionTest, ATrickleIsAStallButTwoThousandBytesASecondIsNot) {
    const std::string slow = "less than 256 bytes a second for 2 seconds";
    struct Case {
        const char* what;
        const char* trickle;
        bool listing;
        bool arrives;
    } cases[] = {
        {"a listing at 5 bytes a second", "NLST:1:0.2", true, false},
        {"a file at 5 bytes a second", "f.hex:1:0.2", false, false},
        {"a listing at 2,000 bytes a second", "NLST:200:0.1", true, true},
        {"a file at 2,000 bytes a second", "f.hex:200:0.1", false, true},
    };
    const std::string file = testsupport::MakeHex(4400).substr(0, 10'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer s;
        s.Put("f.hex", file);
        ASSERT_TRUE(s.Start({"--trickle", c.trickle, "--listing-bytes", "10000"}));
        FTPSession::Settings st;
        st.host = "127.0.0.1";
        st.port = s.Port();
        st.timeoutSeconds = 2;
        FTPSession session(st);
        ASSERT_TRUE(Run([&](auto done) { session.Logon(done); }));
        ASSERT_TRUE(Run([&](auto done) { session.ChangeDir("/Q7/firmware", done); }));
        const std::string target = local.filePath("f").toStdString();
        // One listing or download; its error, "" when it arrived whole.
        auto transfer = [&]() -> std::string {
            if (!c.listing) {
                std::string text;
                const bool ok =
                    Run([&](auto done) { session.GetFile("f.hex", Create(target), done); }, &text);
                if (ok) {
                    EXPECT_EQ(ReadAll(target), file);
                }
                return ok ? std::string() : text;
            }
            auto listed = std::make_shared<Outcome>();
            std::string listing;
            session.GetNameList(RecordList(listed, &listing));
            EXPECT_TRUE(Await(listed));
            if (listed->ok) {
                EXPECT_EQ(listing.size(), 10'000u);
            }
            return listed->ok ? std::string() : listed->text;
        };
        if (c.arrives) {
            EXPECT_EQ(transfer(), "");
            EXPECT_EQ(s.Received().count("connect"), 1);
            continue;
        }
        EXPECT_EQ(transfer(), "The server sent " + slow);
        EXPECT_EQ(transfer(), std::string(FTPSession::kTrickles) + " on a new connection: " + slow);
        EXPECT_EQ(s.Received().count("connect"), 2);
        EXPECT_LE(QFile(QString::fromStdString(target)).size(), 100);
    }
}

// The session's end does not wait for a server that has stopped answering: not for a transfer it
// never answers, nor for its answer to the goodbye (QUIT) of a logoff under way. The time-out is
// a minute; the end comes at once.
TEST_F(FtpSessionTest, ItsEndDoesNotWaitForASilentServer) {
    struct Case {
        const char* what;
        QStringList options;
        bool logoff;
    } cases[] = {
        {"a transfer never answered", {"--stall", "f.hex"}, false},
        {"a logoff never answered", {"--mute-after-list"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer s;
        s.Put("f.hex", "x");
        ASSERT_TRUE(s.Start(c.options));
        FTPSession::Settings st;
        st.host = "127.0.0.1";
        st.port = s.Port();
        st.timeoutSeconds = 60;
        auto session = std::make_unique<FTPSession>(st);
        ASSERT_TRUE(Run([&](auto done) { session->Logon(done); }));
        ASSERT_TRUE(Run([&](auto done) { session->ChangeDir("/Q7/firmware", done); }));
        auto o = std::make_shared<Outcome>();
        if (c.logoff) {
            auto listed = std::make_shared<Outcome>();
            session->GetNameList(RecordList(listed));
            ASSERT_TRUE(Await(listed));
            ASSERT_TRUE(listed->ok);
            session->Logoff(Record(o));
            ASSERT_TRUE(WaitFor([&] { return s.Received().contains("QUIT"); }));
        } else {
            session->GetFile("f.hex", Create(local.filePath("f").toStdString()), Record(o));
            ASSERT_TRUE(WaitFor([&] { return s.Retrieved().size() == 1; }));
        }
        platform::DoEvents(200);
        EXPECT_FALSE(o->done);  // still waiting for the server
        QElapsedTimer ending;
        ending.start();
        session.reset();
        // A minute without the cut; a moment with it, even on a busy machine.
        EXPECT_LT(ending.elapsed(), 20'000);
        platform::DoEvents(100);
        EXPECT_EQ(o->calls, 0);
    }
}

// A listing or a file may hold up to its limit; one byte more and it is abandoned with the
// limit's error, whether or not the server tells the size first.
TEST_F(FtpSessionTest, ListingsAndFilesAreAbandonedPastTheirLimits) {
    struct Case {
        int64_t bytes;
        bool noSize;
        bool ok;
    } cases[] = {{1000, false, true}, {1001, false, false}, {1000, true, true}, {1001, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bytes) + (c.noSize ? " without SIZE" : ""));
        FtpServer s;
        s.Put("f.hex", std::string(size_t(c.bytes), 'x'));
        QStringList options{"--listing-bytes", QString::number(c.bytes)};
        if (c.noSize) options << "--no-size";
        ASSERT_TRUE(s.Start(options));
        FTPSession::Settings st;
        st.host = "127.0.0.1";
        st.port = s.Port();
        st.maxListingBytes = 1000;
        st.maxFileBytes = 1000;
        FTPSession session(st);
        ASSERT_TRUE(Run([&](auto done) { session.Logon(done); }));
        ASSERT_TRUE(Run([&](auto done) { session.ChangeDir("/Q7/firmware", done); }));
        auto listed = std::make_shared<Outcome>();
        std::string listing;
        session.GetNameList(RecordList(listed, &listing));
        ASSERT_TRUE(Await(listed));
        EXPECT_EQ(listed->ok, c.ok) << listed->text;
        EXPECT_EQ(int64_t(listing.size()), c.ok ? c.bytes : 0);
        EXPECT_EQ(listed->text, c.ok ? "" : "Larger than 1000 bytes: abandoned");

        const std::string target = local.filePath("f").toStdString();
        std::string text;
        EXPECT_EQ(Run([&](auto done) { session.GetFile("f.hex", Create(target), done); }, &text), c.ok)
            << text;
        EXPECT_LE(QFile(QString::fromStdString(target)).size(), 1000);
        EXPECT_EQ(text, c.ok ? "File Transfer Complete." : "Larger than 1000 bytes: abandoned");
    }
}

// A name is one element of the server's directory: "/" and ".." in it reach nothing else.
TEST_F(FtpSessionTest, ANameCannotLeaveTheServerDirectory) {
    std::ofstream(server.Root() + "Q7/outside.hex") << "outside";
    ASSERT_TRUE(server.Start());
    auto s = Session();
    ASSERT_TRUE(Run([&](auto done) { s->Logon(done); }));
    ASSERT_TRUE(Run([&](auto done) { s->ChangeDir("/Q7/firmware", done); }));
    const std::string target = local.filePath("x").toStdString();
    EXPECT_FALSE(Run([&](auto done) { s->GetFile("../outside.hex", Create(target), done); }));
    EXPECT_NE(ReadAll(target), "outside");
}

// Settings that would carry more than themselves to the server end the logon at once: the server
// sees no connection, nothing says it is connecting, the error names the setting and not its
// value, and the operations after it send nothing either.
TEST_F(FtpSessionTest, AnUnsafeSettingIsRefusedBeforeAnythingIsSent) {
    server.Put("f.hex", "x");
    ASSERT_TRUE(server.Start());
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string host, user, password;
        const char* error;
    } cases[] = {
        {"127.0.0.1", "anonymous", "me@example.org\r\nMKD evil",
         "The FTP password holds a control character; nothing was sent."},
        {"127.0.0.1", "anonymous\r\nMKD evil", kPassword,
         "The FTP user name holds a control character; nothing was sent."},
        {"127.0.0.1:" + port + "#evil", "anonymous", kPassword,
         "The FTP host is not a plain host name; nothing was sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        FTPSession::Settings st;
        st.host = c.host;
        st.port = server.Port();
        st.user = c.user;
        st.password = c.password;
        FTPSession session(st);
        session.Status = [this](const std::string& line) { statuses.push_back(line); };
        session.Response = [this](const std::string& line) { responses.push_back(line); };
        std::string text;
        EXPECT_FALSE(Run([&](auto done) { session.Logon(done); }, &text));
        EXPECT_EQ(text, c.error);
        EXPECT_FALSE(Run([&](auto done) { session.ChangeDir("/Q7/firmware", done); }, &text));
        EXPECT_EQ(text, "Not logged on");
        EXPECT_FALSE(Run(
            [&](auto done) { session.GetFile("f.hex", Create(local.filePath("f").toStdString()), done); }));
        EXPECT_EQ(server.Received(), QStringList());
        EXPECT_EQ(statuses, std::vector<std::string>());
        EXPECT_EQ(responses, std::vector<std::string>());
    }
    // The same server sees a plain logon.
    auto s = Session();
    EXPECT_TRUE(Run([&](auto done) { s->Logon(done); }));
    EXPECT_EQ(server.Received().value(0), "connect");
}

// The session takes over the descriptor it is given and has closed it when the operation reports
// its end, whether the file arrived, the name was refused or the server had no such file; and
// when the session goes before the operation ran.
TEST_F(FtpSessionTest, TheDescriptorIsClosedWhateverTheEnd) {
    server.Put("f.hex", testsupport::MakeHex(100));
    ASSERT_TRUE(server.Start());
    auto s = Session();
    ASSERT_TRUE(Run([&](auto done) { s->Logon(done); }));
    ASSERT_TRUE(Run([&](auto done) { s->ChangeDir("/Q7/firmware", done); }));
    const int before = OpenDescriptors();
    for (const char* name : {"f.hex", "../f.hex", "none.hex"}) {
        SCOPED_TRACE(name);
        const int fd = Create(local.filePath("f").toStdString());
        ASSERT_GE(fd, 0);
        const bool arrived = Run([&](auto done) { s->GetFile(name, fd, done); });
        EXPECT_EQ(arrived, std::string(name) == "f.hex");
        EXPECT_EQ(OpenDescriptors(), before);
    }
    // One transfer the server holds halfway and one queued behind it, when the session goes.
    FtpServer holding;
    holding.Put("big.hex", std::string(2'000'000, 'x'));
    ASSERT_TRUE(holding.Start({"--hold", "big.hex"}));
    const int withHoldingServer = OpenDescriptors();
    {
        FTPSession::Settings st;
        st.host = "127.0.0.1";
        st.port = holding.Port();
        FTPSession session(st);
        ASSERT_TRUE(Run([&](auto done) { session.Logon(done); }));
        ASSERT_TRUE(Run([&](auto done) { session.ChangeDir("/Q7/firmware", done); }));
        const int open = OpenDescriptors();
        auto held = std::make_shared<Outcome>(), queued = std::make_shared<Outcome>();
        session.GetFile("big.hex", Create(local.filePath("big").toStdString()), Record(held));
        session.GetFile("big.hex", Create(local.filePath("next").toStdString()), Record(queued));
        ASSERT_TRUE(WaitFor([&] { return holding.Retrieved().size() == 1; }));
        EXPECT_GE(OpenDescriptors(), open + 2);
    }
    EXPECT_EQ(OpenDescriptors(), withHoldingServer);
}

// Destroying a session in the middle of a transfer returns promptly and reports nothing later.
TEST_F(FtpSessionTest, DestroyedMidTransferReportsNothingMore) {
    auto s = SessionWithHeldFile();
    auto o = std::make_shared<Outcome>();
    s->GetFile("big.hex", Create(local.filePath("big").toStdString()), Record(o));
    ASSERT_TRUE(WaitFor([&] { return progress > 0; }));  // under way, and held halfway
    const int64_t start = platform::Microseconds();
    s.reset();
    EXPECT_LT(platform::Microseconds() - start, 5'000'000);
    platform::DoEvents(200);
    EXPECT_EQ(o->calls, 0);
}

// While a download is held halfway by the server, the main thread keeps running its timers and
// receives the transfer's progress; released, the file arrives whole.
TEST_F(FtpSessionTest, TheEventLoopKeepsRunningDuringADownload) {
    auto s = SessionWithHeldFile();
    int ticksWhileHeld = 0;
    platform::Timer timer;
    timer.SetPeriod(10);
    timer.Action = [&] {
        if (progress == 0 || ticksWhileHeld >= 20) return;
        if (++ticksWhileHeld == 20) server.Release();
    };
    timer.SetMode(platform::Timer::ModeMultiple);
    const std::string target = local.filePath("big").toStdString();
    std::string text;
    EXPECT_TRUE(Run([&](auto done) { s->GetFile("big.hex", Create(target), done); }, &text)) << text;
    timer.SetMode(platform::Timer::ModeOff);
    EXPECT_EQ(ticksWhileHeld, 20);
    EXPECT_GT(progress, 0);
    EXPECT_EQ(QFile(QString::fromStdString(target)).size(), 2'000'000);
}

}  // namespace
