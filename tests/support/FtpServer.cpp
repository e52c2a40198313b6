/*
 * Runs a Python FTP server script as a child process, drives it for tests, and generates Intel HEX
 * data. Start comes first, because it learns the port that Continue connects to from the first
 * line of the script's standard output. Standard input carries control the other way: a line
 * releases, and closing it ends the server. The script is given log paths in a scratch folder, and
 * the log readers read those files back.
 */
#include "support/FtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace testsupport {

bool FtpServer::Start(const QStringList& options) {
    QStringList args{QStringLiteral(Q7_FTP_SERVER_SCRIPT), root_.path()};
    args << QStringLiteral("--retr-log") << scratch_.filePath("retr.log");
    args << QStringLiteral("--command-log") << scratch_.filePath("commands.log");
    args << QStringLiteral("--ca-out") << scratch_.filePath("ca.pem");
    args += options;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(Q7_PYTHON), args);
    if (!process_.waitForStarted(10000)) return false;
    QByteArray line;
    // The port line may arrive in pieces, so output is gathered until a newline; the 20 seconds
    // apply to each wait, not to the whole loop.
    while (!line.contains('\n')) {
        if (!process_.waitForReadyRead(20000)) return false;
        line += process_.readAllStandardOutput();
    }
    // toInt gives 0 for text that is not a number, so such a line makes Start fail.
    port_ = line.trimmed().toInt();
    return port_ > 0;
}

void FtpServer::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);  // a stopped server cannot leave
    process_.closeWriteChannel();  // the server leaves when its standard input closes
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

void FtpServer::Release() {
    process_.write("release\n");
    process_.waitForBytesWritten(3000);
}

bool FtpServer::Continue() {
    if (process_.state() == QProcess::NotRunning) return false;
    ::kill(static_cast<pid_t>(process_.processId()), SIGCONT);
    // The server takes waiting connections in the order they came, so its greeting on this one
    // comes after it has taken every earlier one.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool greeted = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        std::string reply;
        pollfd p{fd, POLLIN, 0};
        while (reply.find('\n') == std::string::npos && ::poll(&p, 1, 20000) == 1) {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            reply.append(buf, size_t(n));
        }
        // 220 is FTP's service-ready reply; no reply or another code gives false.
        greeted = reply.rfind("220", 0) == 0;
    }
    ::close(fd);
    return greeted;
}

void FtpServer::Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(FirmwareDir() + name, std::ios::binary) << bytes;
}

namespace {

QStringList LogLines(const QString& path) {
    QFile log(path);
    // A log that does not exist yet reads as an empty list.
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

QStringList FtpServer::Retrieved() const { return LogLines(scratch_.filePath("retr.log")); }

QStringList FtpServer::Received() const { return LogLines(scratch_.filePath("commands.log")); }

// The same seed gives the same bytes. For 20 bytes the data records hold 16 and 4 bytes, at
// addresses 0000 and 0010, followed by the end record.
std::string MakeHex(size_t dataBytes, unsigned seed) {
    std::string out;
    char buf[80];
    unsigned address = 0;
    unsigned value = seed;
    while (dataBytes > 0) {
        const unsigned n = dataBytes < 16 ? static_cast<unsigned>(dataBytes) : 16;
        unsigned sum = n + (address >> 8) + (address & 0xFF);
        std::snprintf(buf, sizeof buf, ":%02X%04X00", n, address & 0xFFFF);
        out += buf;
        for (unsigned i = 0; i < n; ++i) {
            value = value * 1103515245u + 12345u;
            const unsigned b = (value >> 16) & 0xFF;
            sum += b;
            std::snprintf(buf, sizeof buf, "%02X", b);
            out += buf;
        }
        // The checksum makes the bytes of a record add up to 0 modulo 256: a sum of 0x01 gives FF.
        // The outer mask turns 0x100 into 00 when the sum's low byte is 0.
        std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += buf;
        address += n;
        dataBytes -= n;
    }
    out += ":00000001FF\r\n";
    return out;
}

}  // namespace testsupport
