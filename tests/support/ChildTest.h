#pragma once
// Running the current test again in a child process of its own, for what must not touch the
// test run itself: a file size limit (a full disk) applies to the whole process.
//
//   TEST(Suite, Name) {
//       if (const auto folder = testsupport::ChildArgument()) {
//           ...            // the child: set up, testsupport::LimitFileSize(...), write, check
//           return;
//       }
//       ...                // the parent: prepare, then
//       ASSERT_TRUE(testsupport::RunThisTestInChild(folder));
//       ...                // and look at what the child left
//   }
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace testsupport {

// Runs the current test (and only it) again in a new process of this test executable, which
// sees `argument` through ChildArgument(). True when the child's test ran and passed; its
// output is copied to this test's output either way. With `executable`, the child runs that copy
// of this test executable (one in a folder of another name, say).
bool RunThisTestInChild(const std::string& argument, const std::string& executable = {});

// The argument in such a child; nothing in an ordinary test run.
std::optional<std::string> ChildArgument();

// Everything a child writes to `readFd` until it closes it (the descriptor is closed then), once
// the child `pid` has ended; its wait status in `status`.
std::string CollectChild(int readFd, pid_t pid, int& status);

// From now on no file of this process may grow past `bytes` (as on a full disk); a write past
// it fails with EFBIG instead of ending the process with SIGXFSZ. For a child only.
void LimitFileSize(size_t bytes);

}  // namespace testsupport
