#pragma once
// Pieces of the main window's serial data routing that stand on their own.
#include <functional>
#include <string>

namespace DataRouting {

// The characters the command tester's reply area keeps, the newest: hundreds of replies, and
// never more, however long a device sends.
inline constexpr int kTesterRepliesKept = 64 * 1024;

// Cuts the first complete reply off the front of the pending text: a leading "?" alone, or
// everything up to and including the first ";". False (and nothing taken) when no reply is
// complete yet.
bool CutReply(std::string& pending, std::string& reply);

// Elapsed milliseconds as the trace shows them: one decimal, no leading zero (".5", "12.3").
std::string FormatElapsedMs(double ms);

// What the transmit gain route reaches of the running wizard.
struct TxGainTarget {
    std::function<std::string()> readAll;  // takes every byte received so far
    std::function<bool()> requestInProgress;
    std::string* pending = nullptr;  // bytes not yet cut into replies
    std::string* current = nullptr;  // the reply the step machine looks at
    std::function<double()> lastTraceMicros;
    std::function<void(const std::string&)> appendTrace;
    std::function<void()> action;  // the step machine
};

// While a run is in progress: reads what has arrived, cuts complete replies and hands each one
// to the step machine ("IF" replies are traced and dropped). An incomplete reply stays pending.
void RouteTxGainReplies(const TxGainTarget& t);

}  // namespace DataRouting
