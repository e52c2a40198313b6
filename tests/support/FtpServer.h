#pragma once
// A real FTP server for the download tests: pyftpdlib on 127.0.0.1 on a free port, serving a
// temporary folder the test fills. Fault cases are switched on by the server's options (see
// ftp_server.py). The server stops when this object goes.
#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace testsupport {

class FtpServer {
public:
    FtpServer() { QDir(root_.path()).mkpath("Q7/firmware"); }
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // The server's "/" and its firmware directory "/Q7/firmware", ending with "/".
    std::string Root() const { return root_.path().toStdString() + "/"; }
    std::string FirmwareDir() const { return Root() + "Q7/firmware/"; }

    // Starts the server with these fault options; false when it did not come up.
    bool Start(const QStringList& options = {});
    void Stop();
    int Port() const { return port_; }
    // Lets the downloads held by --hold go on.
    void Release();
    // Lets a server that --stop-at stopped go on, and returns once it has taken every connection
    // made to it meanwhile: a connection of this object's own, which Received() shows as the last
    // "connect", has had the server's greeting. False when the greeting did not come.
    bool Continue();

    // Writes a file into the firmware directory.
    void Put(const std::string& name, const std::string& bytes) const;
    // The names RETR was asked for, in order (needs --retr-log, which Start adds).
    QStringList Retrieved() const;
    // Every connection ("connect") and every command line received, in order (--command-log,
    // which Start adds).
    QStringList Received() const;
    // With --tls: the server's certificate (PEM), for a client that is to trust it.
    std::string CertificateFile() const { return scratch_.filePath("ca.pem").toStdString(); }

private:
    QTemporaryDir root_;
    QTemporaryDir scratch_;
    QProcess process_;
    int port_ = 0;
};

// Intel HEX text of `dataBytes` bytes in 16-byte data records and the end-of-file record.
std::string MakeHex(size_t dataBytes, unsigned seed = 1);

}  // namespace testsupport
