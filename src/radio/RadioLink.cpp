#include "radio/RadioLink.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Serial.h"
#include "radio/Report.h"

namespace RadioLink {

namespace {

enum class Holder { None, Scope, Request };

struct Link {
    platform::Serial port;
    Holder holder = Holder::None;
    Handler requestHandler;
    struct Entry {
        int id;
        Handler handler;
    };
    std::vector<Entry> listeners;  // the newest last
    int nextId = 1;
};

// The last steps, and the lock under which they are written and the link is made and dropped:
// they may be written from another thread (a stop signal's) or at exit. Never destroyed, so the
// step at exit finds them whatever static objects are gone by then.
struct LastSteps {
    struct Step {
        std::string user;
        std::string bytes;
        Repeat repeat = Repeat::Always;
        bool written = false;  // a Once step that has gone out
    };
    // Timed: the program's last words give up on a lock held by a call that never returns.
    std::timed_mutex mutex;
    std::vector<Step> steps;
    // Why the steps that the end of the run dropped with the link had not gone out; empty when
    // none were dropped unsent. The last words after that end tell it, not that nothing is owed.
    std::string unsent;
};

LastSteps& TheLastSteps() {
    static LastSteps* steps = new LastSteps();
    return *steps;
}

// Made on first use and dropped by Shutdown, both on the main thread under the last steps' lock
// (another thread reads it only under that lock); never destroyed at exit, when destroying its
// port's Qt notifier would no longer be safe.
std::atomic<Link*> gLink{nullptr};

Link& TheLink() {
    if (Link* link = gLink.load()) return *link;
    std::lock_guard lock(TheLastSteps().mutex);
    TheLastSteps().unsent.clear();
    auto* link = new Link();
    link->port.DataAvailable = [] { DeliverIncoming(); };
    gLink = link;
    return *link;
}

bool Fail(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

constexpr const char* kLinkInUse = "The radio link was in use until the deadline";

// The bytes of the steps still owed: all but the Once steps that have gone out. The caller holds
// the last steps' lock, as for the marking once they have gone.
std::string OwedLocked(const LastSteps& last) {
    std::string bytes;
    for (const auto& step : last.steps)
        if (!step.written) bytes += step.bytes;
    return bytes;
}

void MarkWrittenLocked(LastSteps& last) {
    for (auto& step : last.steps)
        if (step.repeat == Repeat::Once) step.written = true;
}

bool Take(Holder holder, WhenBusy whenBusy) {
    Link& link = TheLink();
    if (link.holder == Holder::None) {
        link.holder = holder;
        return true;
    }
    if (whenBusy == WhenBusy::Tell) TellUserBusy();
    return false;
}

}  // namespace

platform::Serial& Port() { return TheLink().port; }

void Shutdown() {
    std::string why;
    const bool written = WriteLastSteps(std::chrono::steady_clock::now() + kLastStepsTime, &why);
    LastSteps& last = TheLastSteps();
    std::lock_guard lock(last.mutex);
    if (!written && !OwedLocked(last).empty()) last.unsent = why;
    last.steps.clear();
    Link* link = gLink.exchange(nullptr);
    if (!link) return;
    link->port.Close();
    delete link;
}

void SetLastStep(const std::string& user, const std::string& bytes, Repeat repeat) {
    LastSteps& last = TheLastSteps();
    std::lock_guard lock(last.mutex);
    auto& steps = last.steps;
    steps.erase(std::remove_if(steps.begin(), steps.end(), [&](const auto& s) { return s.user == user; }),
                steps.end());
    if (bytes.empty()) return;
    steps.push_back({user, bytes, repeat, false});
}

bool WriteStep(const std::string& user, const std::string& bytes) {
    LastSteps& last = TheLastSteps();
    std::lock_guard lock(last.mutex);
    auto& steps = last.steps;
    const auto step = std::find_if(steps.begin(), steps.end(), [&](const auto& s) { return s.user == user; });
    if (step != steps.end() && step->written) {
        steps.erase(step);
        return true;  // the last steps have said it already
    }
    Link* link = gLink.load();
    if (!link || !link->port.Write(bytes)) return false;  // still owed: the step stays
    if (step != steps.end()) steps.erase(step);
    return true;
}

bool LastStepsOwed(std::chrono::steady_clock::time_point deadline) {
    LastSteps& last = TheLastSteps();
    std::unique_lock lock(last.mutex, std::defer_lock);
    return lock.try_lock_until(deadline) && !OwedLocked(last).empty();
}

bool WriteLastSteps(std::chrono::steady_clock::time_point deadline, std::string* why) {
    LastSteps& last = TheLastSteps();
    std::unique_lock lock(last.mutex, std::defer_lock);
    if (!lock.try_lock_until(deadline)) return Fail(why, kLinkInUse);
    const std::string bytes = OwedLocked(last);
    Link* link = gLink.load();
    if (!link) return bytes.empty() || Fail(why, "Port not open");
    if (!bytes.empty()) {
        // No drain after a write that failed: nothing of it is known to be on its way.
        if (!link->port.Write(bytes)) return Fail(why, link->port.LastError());
        MarkWrittenLocked(last);
    }
    // The drain without the lock: the final steps need not wait for it. The link stays: only
    // the main thread, this one, drops it.
    lock.unlock();
    if (!link->port.XmitWait(deadline))
        return Fail(why, bytes.empty() ? "The port had not sent what was written to it by the deadline"
                                       : "The port had not sent them by the deadline");
    return true;
}

void WriteLastSteps() { (void)WriteLastSteps(std::chrono::steady_clock::now() + kLastStepsTime); }

bool WriteFinalSteps(std::chrono::steady_clock::time_point deadline, std::string* why) {
    LastSteps& last = TheLastSteps();
    std::unique_lock lock(last.mutex, std::defer_lock);
    // Held by a call that does not return: the process ends without its last words, which could
    // not have gone out on that line anyway.
    if (!lock.try_lock_until(deadline)) return Fail(why, kLinkInUse);
    const std::string bytes = OwedLocked(last);
    Link* link = gLink.load();
    if (!link && !last.unsent.empty()) return Fail(why, last.unsent);
    if (!link) return bytes.empty() || Fail(why, "Port not open");
    // Asks nothing of the port before it is closed to writes (WriteLast does that first): a
    // thread inside the port, in a drain that never returns say, must not keep the last words
    // from going out. Also with nothing owed: the port takes no write from now on.
    std::string reason;
    const bool ok = link->port.WriteLast(bytes, deadline, &reason);
    if (ok) MarkWrittenLocked(last);
    return ok || Fail(why, reason);
}

bool Busy() {
    Link* link = gLink.load();
    return link && link->holder != Holder::None;
}

bool InExchange() {
    Link* link = gLink.load();
    return link && link->holder == Holder::Scope;
}

void TellUserBusy(const std::string& text) { Report::Notice(text); }

Hold::Hold(WhenBusy whenBusy) : held_(Take(Holder::Scope, whenBusy)) {}

Hold::~Hold() {
    Link* link = gLink.load();
    if (held_ && link) link->holder = Holder::None;
}

Request::~Request() { End(); }

bool Request::Begin(WhenBusy whenBusy, Handler onData) {
    if (active_) {
        TheLink().requestHandler = std::move(onData);
        return true;
    }
    if (!Take(Holder::Request, whenBusy)) return false;
    TheLink().requestHandler = std::move(onData);
    active_ = true;
    return true;
}

void Request::End() {
    if (!active_) return;
    active_ = false;
    Link* link = gLink.load();
    if (!link) return;
    link->holder = Holder::None;
    link->requestHandler = nullptr;
}

Listener::~Listener() { Stop(); }

void Listener::Listen(Handler handler) {
    Stop();
    Link& link = TheLink();
    id_ = link.nextId++;
    link.listeners.push_back({id_, std::move(handler)});
}

void Listener::Stop() {
    if (id_ == 0) return;
    if (Link* link = gLink.load()) {
        auto& list = link->listeners;
        list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& e) { return e.id == id_; }),
                   list.end());
    }
    id_ = 0;
}

bool Listener::Listening() const { return id_ != 0; }

void DeliverIncoming() {
    Link* live = gLink.load();
    if (!live) return;
    Link& link = *live;
    Handler handler;
    switch (link.holder) {
        case Holder::Scope:
            return;  // the polling exchange takes its own replies
        case Holder::Request:
            handler = link.requestHandler;
            break;
        case Holder::None:
            if (!link.listeners.empty()) handler = link.listeners.back().handler;
            break;
    }
    // A copy: the handler may stop its listener or end its request while it runs.
    if (handler) handler(link.port);
}

}  // namespace RadioLink
