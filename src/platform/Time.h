#pragma once
// Clocks, pauses and event processing shared by the whole program.
#include <cstdint>

namespace platform {

// Processes pending events. With maxWaitMs > 0 it keeps processing until that
// much real time has passed, so a loop counted in such calls takes its real time.
void DoEvents(int maxWaitMs = 0);

// Pauses the calling thread without processing events (while a test holds the program's clock,
// until the pause has passed on that clock).
void Sleep(int ms);

// Gives other threads a turn.
void YieldThread();

// 1/60 s ticks and microseconds since the program started; one monotonic clock.
int64_t Ticks();
int64_t Microseconds();

// Test-only time scale: long fixed protocol waits are multiplied by it
// (1.0 in the program). The simulator reads the same value.
void SetTimeScale(double scale);
double TimeScale();
// A protocol wait in milliseconds after scaling (at least 1 ms when ms > 0).
int ScaledMs(int ms);

// Test-only: moves the clock (Ticks, Microseconds) forward at once, as if that much time had
// passed. A test whose simulated radio stays silent uses it to let the program's reply deadline
// pass without waiting for it in real time. Safe from any thread.
void AdvanceClockForTesting(int ms);

// Test-only: while held, the program's clock (Ticks, Microseconds) stands still; released, it
// goes on from where it stood plus `ranUs` (at most as long as it stood): the time the hold
// should have taken, the line time of what crossed the line meanwhile. A test holds it while
// its simulated radio works on what the program wrote, so that no reply deadline can pass
// because the machine was slow to run the radio, while the line still takes its time. Holding
// an already held clock, or releasing a running one, changes nothing. Safe from any thread.
void HoldClockForTesting();
void ReleaseClockForTesting(int64_t ranUs = 0);
// Test-only: the clock stands once it reaches `atUs` (as Microseconds counts) until the point
// is moved or taken away (kNoClockStop); it then goes on from where it stood plus `ranUs` (at
// most as long as it stood there). A point the clock has passed counts from where it is; an
// AdvanceClockForTesting carries the point along. A test sets it where its simulated radio owes
// a reply, so that a busy machine's delay in running the radio never makes the reply later than
// the radio means it to be. Safe from any thread.
inline constexpr int64_t kNoClockStop = INT64_MAX;
void StopClockAtForTesting(int64_t atUs, int64_t ranUs = 0);
// Whether a test has ever held the clock (then timers count their periods on it).
bool ClockHoldsUsedForTesting();
// The clock as it runs without holds (moved forward by AdvanceClockForTesting all the same):
// the simulated radio's own clock, which a hold must not stop.
int64_t UnheldMicroseconds();

}  // namespace platform
