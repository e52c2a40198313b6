#include "support/FtpServer.h"

#include <QFile>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace testsupport {

bool FtpServer::Start(const QStringList& options) {
    QStringList args{QStringLiteral(Q7_FTP_SERVER_SCRIPT), root_.path(), QStringLiteral("--retr-log"),
                     scratch_.filePath("retr.log")};
    args += options;
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(Q7_PYTHON), args);
    if (!process_.waitForStarted(10000)) return false;
    QByteArray line;
    while (!line.contains('\n')) {
        if (!process_.waitForReadyRead(20000)) return false;
        line += process_.readAllStandardOutput();
    }
    port_ = line.trimmed().toInt();
    return port_ > 0;
}

void FtpServer::Stop() {
    if (process_.state() == QProcess::NotRunning) return;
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

void FtpServer::Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(FirmwareDir() + name, std::ios::binary) << bytes;
}

QStringList FtpServer::Retrieved() const {
    QFile log(scratch_.filePath("retr.log"));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
}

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
        std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += buf;
        address += n;
        dataBytes -= n;
    }
    out += ":00000001FF\r\n";
    return out;
}

bool HexFileChecks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty()) continue;
        if (line[0] != ':' || line.size() < 11 || line.size() % 2 == 0) return false;
        unsigned sum = 0;
        for (size_t i = 1; i + 1 < line.size(); i += 2) {
            unsigned v = 0;
            if (std::sscanf(line.substr(i, 2).c_str(), "%2x", &v) != 1) return false;
            sum += v;
        }
        unsigned count = 0;
        std::sscanf(line.substr(1, 2).c_str(), "%2x", &count);
        if (line.size() != 11 + 2 * count || (sum & 0xFF) != 0) return false;
        if (line.substr(7, 2) == "01") return true;
    }
    return false;
}

}  // namespace testsupport
