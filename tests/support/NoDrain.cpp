#include "support/NoDrain.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex gMutex;
std::condition_variable gChanged;
bool gHolding = false;
bool gOneDevice = false;  // only the drains of gDevice are held
dev_t gDevice = 0;
int gWaiting = 0;

bool Held(int fd) {
    if (!gHolding) return false;
    if (!gOneDevice) return true;
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == gDevice;
}

// Waits while the drain of `fd` is held; false when it was never held.
bool WaitWhileHeld(int fd) {
    std::unique_lock lock(gMutex);
    if (!Held(fd)) return false;
    ++gWaiting;
    gChanged.notify_all();
    gChanged.wait(lock, [] { return !gHolding; });
    --gWaiting;
    gChanged.notify_all();
    return true;
}

}  // namespace

// The program's drains come here: this process's own tcdrain stands in for the system's.
extern "C" int tcdrain(int fd) {
    if (WaitWhileHeld(fd)) return 0;
    using Drain = int (*)(int);
    static const Drain real = reinterpret_cast<Drain>(::dlsym(RTLD_NEXT, "tcdrain"));
    return real(fd);
}

// A setting that waits for the line to drain first waits as tcdrain does.
extern "C" int tcsetattr(int fd, int when, const struct termios* tio) {
    if (when == TCSADRAIN || when == TCSAFLUSH) WaitWhileHeld(fd);
    using Set = int (*)(int, int, const struct termios*);
    static const Set real = reinterpret_cast<Set>(::dlsym(RTLD_NEXT, "tcsetattr"));
    return real(fd, when, tio);
}

namespace testsupport {

NoDrain::NoDrain() {
    std::lock_guard lock(gMutex);
    gHolding = true;
    gOneDevice = false;
}

NoDrain::NoDrain(const std::string& device) {
    struct stat st {};
    const bool known = ::stat(device.c_str(), &st) == 0;
    std::lock_guard lock(gMutex);
    gHolding = true;
    gOneDevice = true;
    gDevice = known ? st.st_rdev : dev_t(-1);
}

NoDrain::~NoDrain() {
    std::unique_lock lock(gMutex);
    gHolding = false;
    gOneDevice = false;
    gChanged.notify_all();
    gChanged.wait(lock, [] { return gWaiting == 0; });
}

int NoDrain::Waiting() {
    std::lock_guard lock(gMutex);
    return gWaiting;
}

bool NoDrain::WaitUntilWaiting(int n) {
    std::unique_lock lock(gMutex);
    return gChanged.wait_for(lock, std::chrono::seconds(60), [n] { return gWaiting >= n; });
}

}  // namespace testsupport
