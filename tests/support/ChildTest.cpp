/*
 * Reruns the current gtest case in a forked and exec'd copy of the test executable, so that
 * process-wide changes such as a file size limit stay out of the main run. An environment variable
 * carries the argument to the child and also marks it as one. The child's stdout and stderr come
 * back through one pipe, and success is judged from both the exit status and that output.
 */
#include "ChildTest.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {
constexpr const char* kVariable = "Q7_TEST_CHILD_ARGUMENT";
}

bool RunThisTestInChild(const std::string& argument, const std::string& executable) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A process that already has an argument is itself a child and gets false here, which stops a
    // test from spawning itself endlessly.
    if (!info || ChildArgument()) return false;
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();

    // Everything the child needs is made before the fork: between fork and exec only system calls.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind(std::string(kVariable) + "=", 0) != 0) env.emplace_back(*e);
    env.push_back(std::string(kVariable) + "=" + argument);
    std::vector<char*> envp;
    // envp holds pointers into the strings of env, so env must not change from here until execve.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe", arg0 = "child";
    std::string filterArg = filter;
    char* argv[] = {arg0.data(), filterArg.data(), nullptr};
    // The child's own exe path, read now: /proc/self in the child is the child.
    char exe[4096];
    const ssize_t n = ::readlink(self.c_str(), exe, sizeof exe - 1);
    if (n <= 0) return false;
    exe[n] = '\0';
    if (!executable.empty()) {
        if (executable.size() >= sizeof exe) return false;
        executable.copy(exe, executable.size());
        exe[executable.size()] = '\0';
    }

    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::execve(exe, argv, envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    const std::string out = CollectChild(fds[0], pid, status);
    std::printf("---- child %s ----\n%s---- end of child ----\n", filter.c_str(), out.c_str());
    std::fflush(stdout);
    // A zero exit alone is not enough: gtest also exits with 0 when the filter matches no test.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           out.find("[  PASSED  ] 1 test.") != std::string::npos;
}

std::optional<std::string> ChildArgument() {
    const char* v = std::getenv(kVariable);
    if (!v) return std::nullopt;
    return std::string(v);
}

void LimitFileSize(size_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

std::string CollectChild(int readFd, pid_t pid, int& status) {
    std::string out;
    char buf[4096];
    // Reading to the end comes before waitpid, since a child blocked on a full pipe would never
    // exit.
    for (;;) {
        const ssize_t got = ::read(readFd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.append(buf, size_t(got));
    }
    ::close(readFd);
    status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return out;
}

}  // namespace testsupport
