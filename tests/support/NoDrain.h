#pragma once
// A line that never drains, in the test's own process: while a NoDrain lives, no drain of the
// program's (tcdrain) returns, as on a USB adapter that stopped taking bytes; what is written
// still goes through (a pseudo-terminal's own drain returns at once, whatever its other side
// does). When it goes, the drains waiting return, so no thread is left inside one.
namespace testsupport {

class NoDrain {
public:
    NoDrain();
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
