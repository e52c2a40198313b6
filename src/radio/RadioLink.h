#pragma once
// The one link to the radio: its serial port, the rule of one radio user at a time, and who
// receives the bytes the radio sends unasked.
//
// Radio exchanges are polled on the main thread and every status line lets pending events run,
// so without the guard a second button or a timer could start an exchange in the middle of
// another one, or close the port under it, and garble both. The guard is held
//  - by a Hold, a scope, for synchronous work (a button's exchange, a save, a firmware load);
//  - by a Request for as long as an asynchronous request runs (the asynchronous command
//    engine, the wizards' step machines), from its first command to its last reply.
// A second user refuses while the guard is held: a user's command tells the user, a timer's
// turn is skipped silently.
//
// Incoming data: while a Hold is held, nothing is handed out (the bytes are the polling
// exchange's). While a Request runs, its own handler gets them. Otherwise the most recent live
// Listener (the terminal, the command tester, ...) gets them; with none, they wait in the port.
#include <chrono>
#include <functional>
#include <string>

namespace platform {
class Serial;
}

namespace RadioLink {

// The serial port to the radio, made on first use and kept for the run. Only the application
// chooses, opens and closes it; only the radio link changes its speed.
platform::Serial& Port();
// End of the run: writes the last steps still set (see below), closes the port and drops it.
// Steps it could not write go with the link; the final steps written after it tell why.
void Shutdown();

// ---- Last steps ---------------------------------------------------------------------------------
// What the radio must still be told should the program end without its ordinary closing: the
// toolkit ends the process through exit() when the display goes away, and a stop signal that
// the closing cannot honour in time ends it hard. A user that keeps the radio keyed while it
// works (the terminal during a data transmission, a transmit gain run) sets the bytes that
// unkey it before it keys the radio, and clears them once the radio is safe again. They are
// written by Shutdown, by WriteLastSteps and, as the program's last words, by WriteFinalSteps;
// the application writes them on every way out of the program.

// How long the last steps may take, the link and the port to be had included; a few bytes take
// far less at any line rate.
inline constexpr std::chrono::milliseconds kLastStepsTime{2000};

// How often a last step goes out.
enum class Repeat {
    Always,  // each time the last steps are written ("RX;": harmless twice, and safe again)
    Once,    // only by whichever writes it first, the last steps or the user's own WriteStep (an
             // end of transmission: the radio must hear one per transmission)
};
// Sets the last step of `user` (empty bytes clear it). Main thread.
void SetLastStep(const std::string& user, const std::string& bytes, Repeat repeat = Repeat::Always);
// The user's own ending of what its last step stands for: writes `bytes` and clears the step in
// one go, under the lock the last steps are written under. Last steps written at that moment
// either come first (a Once step is then not written again, and after the final steps the port
// refuses the write) or find the step cleared. True when the radio has the bytes; when they
// could not be written the step stays set, so the last steps still carry them. Main thread.
bool WriteStep(const std::string& user, const std::string& bytes);
// Whether any last step is owed (false too when the link is not had by `deadline`). Any thread.
bool LastStepsOwed(std::chrono::steady_clock::time_point deadline);
// Writes every last step that is set and waits until everything written has gone, and keeps
// them set (a Once step until it has gone out). Gives up waiting for the link and for the drain
// at `deadline`; the write has its own bound, and no drain follows a write that failed. True
// when everything owed (nothing included) and written before had gone out; else the reason is
// in `why`. Main thread (the drain is waited for without the link's lock).
bool WriteLastSteps(std::chrono::steady_clock::time_point deadline, std::string* why = nullptr);
void WriteLastSteps();  // within kLastStepsTime
// The program's last words to the radio, for the moment before the process ends: closes the
// port to writes for good, then writes every last step that is set and waits until everything
// written has gone, so nothing from any thread reaches the radio after them. Gives up at
// `deadline` (the link held by a call that does not return, a line that takes nothing, a drain
// that never ends). True when everything owed (nothing included) and written before had gone
// out; else the reason is in `why`. Any thread.
bool WriteFinalSteps(std::chrono::steady_clock::time_point deadline, std::string* why = nullptr);

// What a control the user worked on says when it refuses because the link is in use.
inline constexpr const char* kBusyMessage =
    "The Q7 is busy with another operation. Please wait until it has finished.";

enum class WhenBusy {
    Tell,  // a user's command: the user is told in the program's non-modal message window
    Skip,  // a timer's turn: nothing is said
};

// True while a Hold or a Request holds the link.
bool Busy();
// True while a Hold holds it: a synchronous exchange is under way further up the call stack.
bool InExchange();

// Shows `text` in the program's non-modal message window. A modal box would stop the running
// exchange in the middle of a reply until it was answered, and its reply deadlines would pass.
void TellUserBusy(const std::string& text = kBusyMessage);

// Receives incoming data; it takes what it wants from the port, and what it leaves stays there.
using Handler = std::function<void(platform::Serial& port)>;

// Holds the link while it lives. Held() is false when another user already held it; the caller
// must then leave the port alone and return.
class Hold {
public:
    explicit Hold(WhenBusy whenBusy = WhenBusy::Tell);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
};

// Holds the link for an asynchronous request, from Begin to End (or its destruction).
class Request {
public:
    Request() = default;
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // False, and nothing held, when another user holds the link. `onData`, when given, receives
    // the incoming data while the request runs.
    bool Begin(WhenBusy whenBusy, Handler onData = {});
    void End();
    bool Active() const { return active_; }

private:
    bool active_ = false;
};

// A consumer of unasked incoming data. The most recently started live listener receives it.
class Listener {
public:
    Listener() = default;
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Starts (or restarts, as the newest) listening with this handler.
    void Listen(Handler handler);
    void Stop();
    bool Listening() const;

private:
    int id_ = 0;
};

// Hands what has arrived to whoever receives it now (see above). The port's data event calls it.
void DeliverIncoming();

}  // namespace RadioLink
