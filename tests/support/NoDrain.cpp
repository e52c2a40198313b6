#include "support/NoDrain.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex gMutex;
std::condition_variable gChanged;
bool gHolding = false;
int gWaiting = 0;

}  // namespace

// The program's drains come here: this process's own tcdrain stands in for the system's.
extern "C" int tcdrain(int fd) {
    {
        std::unique_lock lock(gMutex);
        if (gHolding) {
            ++gWaiting;
            gChanged.notify_all();
            gChanged.wait(lock, [] { return !gHolding; });
            --gWaiting;
            gChanged.notify_all();
            return 0;
        }
    }
    using Drain = int (*)(int);
    static const Drain real = reinterpret_cast<Drain>(::dlsym(RTLD_NEXT, "tcdrain"));
    return real(fd);
}

namespace testsupport {

NoDrain::NoDrain() {
    std::lock_guard lock(gMutex);
    gHolding = true;
}

NoDrain::~NoDrain() {
    std::unique_lock lock(gMutex);
    gHolding = false;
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
