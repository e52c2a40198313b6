// What the program says on standard error as it ends (SignalQuit::Say): written whole when standard
// error takes it, dropped at once when it takes nothing (a pipe nobody reads, the writer's side
// blocking), and written to whatever standard error is now, should it have been given another file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <string>

#include "app/SignalQuit.h"

namespace {

// Everything the pipe holds now.
std::string Drain(int fd) {
    std::string all;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) all.append(buf, size_t(n));
    return all;
}

std::string FileText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string all = Drain(fd);
    ::close(fd);
    return all;
}

// Standard error is `fd` while it lives, and the test's own again after.
class StandardErrorIs {
public:
    explicit StandardErrorIs(int fd) : saved_(::dup(STDERR_FILENO)) { ::dup2(fd, STDERR_FILENO); }
    ~StandardErrorIs() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    StandardErrorIs(const StandardErrorIs&) = delete;
    StandardErrorIs& operator=(const StandardErrorIs&) = delete;

private:
    int saved_;
};

TEST(StandardError, TakesWhatItCanAtOnceAndNeverWaits) {
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const int readEnd = fds[0], writeEnd = fds[1];
    // The test's own side reads without waiting; the writer's is blocking, as a program's
    // standard error is.
    ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    const int flags = ::fcntl(writeEnd, F_GETFL);
    ::fcntl(writeEnd, F_SETFL, flags | O_NONBLOCK);
    const std::string filler(4096, '.');
    for (size_t piece : {size_t(4096), size_t(1)})
        while (::write(writeEnd, filler.data(), piece) > 0) {
        }
    ::fcntl(writeEnd, F_SETFL, flags);
    {
        StandardErrorIs pipe(writeEnd);
        // Full: the line is dropped and Say returns at once. Should it wait instead, what the pipe
        // holds is taken off after a bound for a broken run, so it can return.
        auto said = std::async(std::launch::async, [] { SignalQuit::Say("the first line"); });
        const bool returned = said.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        const std::string held = Drain(readEnd);
        said.wait();
        EXPECT_TRUE(returned) << "Say waited for a full standard error";
        EXPECT_EQ(held.find("the first line"), std::string::npos);

        // Room again: the line whole.
        Drain(readEnd);
        SignalQuit::Say("the radio's last steps are written.");
        EXPECT_EQ(Drain(readEnd), "q7zadovuv: the radio's last steps are written.\n");

        // Given another file: the line goes there, not to the pipe it was before.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath("stderr.txt").toStdString();
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        {
            StandardErrorIs another(file);
            SignalQuit::Say("to the file");
        }
        ::close(file);
        EXPECT_EQ(FileText(path), "q7zadovuv: to the file\n");
        EXPECT_EQ(Drain(readEnd), "");
    }
    ::close(readEnd);
    ::close(writeEnd);
}

}  // namespace
