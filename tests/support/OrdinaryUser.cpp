/*
 * Brings a function's string result back from a forked child that has given up root, or calls it
 * directly when the process is not root. The child writes its text to a pipe; the parent collects
 * it, then checks the exit status. Failures come back as text in the same string.
 */
#include "OrdinaryUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "ChildTest.h"

namespace testsupport {

namespace {

std::string errorText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

void writeAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        // A write may take only part: after 10 of 30 bytes, the next starts at offset 10 with 20
        // left.
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += size_t(n);
    }
}

}  // namespace

std::string AsOrdinaryUser(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();

    // Looked up before the fork: the name service may take locks another thread holds.
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* pw = ::getpwnam("nobody")) {
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    int fds[2];
    if (::pipe(fds) != 0) return errorText("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) {
        // Built before the closes, which may change errno.
        const std::string err = errorText("fork");
        ::close(fds[0]);
        ::close(fds[1]);
        return err;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        // The uid goes last: without root the groups could no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            out = errorText("cannot become the user nobody");
        } else if (::geteuid() == 0) {
            out = "still root after switching to the user nobody";
        } else {
            // An exception must not unwind into the child's copy of the test run.
            try {
                out = body();
            } catch (const std::exception& e) {
                out = std::string("exception: ") + e.what();
            } catch (...) {
                out = "exception";
            }
        }
        writeAll(fds[1], out);
        // No destructors or exit handlers: they belong to the parent's test run.
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    std::string out = CollectChild(fds[0], pid, status);
    // A failed switch still exits with 0, so this catches other endings, such as a signal.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended abnormally (status " + std::to_string(status) + "): " + out;
    return out;
}

}  // namespace testsupport
