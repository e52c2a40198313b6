#pragma once
#include <string>

// A line that never drains, in the test's own process: while a NoDrain lives, no drain of the
// program's returns (tcdrain, and a line setting that waits for the drain first), as on a USB
// adapter that stopped taking bytes; what is written still goes through (a pseudo-terminal's own
// drain returns at once, whatever its other side does). When it goes, the drains waiting return,
// so no thread is left inside one.
namespace testsupport {

class NoDrain {
public:
    NoDrain();
    // Only the drains of this device (a pseudo-terminal's name, say) never return; the others do.
    explicit NoDrain(const std::string& device);
    ~NoDrain();
    NoDrain(const NoDrain&) = delete;
    NoDrain& operator=(const NoDrain&) = delete;

    // How many drains are waiting now.
    static int Waiting();
    // Waits until at least `n` drains are waiting; false when none came within a bound for a
    // broken run.
    static bool WaitUntilWaiting(int n);
};

}  // namespace testsupport
