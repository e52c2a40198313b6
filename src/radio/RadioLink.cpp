#include "radio/RadioLink.h"

#include <algorithm>
#include <cstdlib>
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

// Made on first use and dropped by Shutdown; never destroyed at exit, when destroying its
// port's Qt notifier would no longer be safe.
Link* gLink = nullptr;

Link& TheLink() {
    if (!gLink) {
        gLink = new Link();
        gLink->port.DataAvailable = [] { DeliverIncoming(); };
    }
    return *gLink;
}

// The last steps, and the lock under which they are written and the link is dropped: they may be
// written from another thread (a stop signal's deadline) or at exit. Never destroyed, so the
// step at exit finds them whatever static objects are gone by then.
struct LastSteps {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> steps;  // user, bytes
    bool atExit = false;
};

LastSteps& TheLastSteps() {
    static LastSteps* steps = new LastSteps();
    return *steps;
}

void WriteLastStepsAtExit() { WriteLastSteps(); }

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
    WriteLastSteps();
    LastSteps& last = TheLastSteps();
    std::lock_guard lock(last.mutex);
    last.steps.clear();
    if (!gLink) return;
    gLink->port.Close();
    delete gLink;
    gLink = nullptr;
}

void SetLastStep(const std::string& user, const std::string& bytes) {
    LastSteps& last = TheLastSteps();
    std::lock_guard lock(last.mutex);
    auto& steps = last.steps;
    steps.erase(std::remove_if(steps.begin(), steps.end(), [&](const auto& s) { return s.first == user; }),
                steps.end());
    if (bytes.empty()) return;
    steps.emplace_back(user, bytes);
    if (!last.atExit) {
        last.atExit = true;
        std::atexit(WriteLastStepsAtExit);
    }
}

void WriteLastSteps() {
    LastSteps& last = TheLastSteps();
    std::lock_guard lock(last.mutex);
    if (last.steps.empty() || !gLink || !gLink->port.IsOpen()) return;
    std::string bytes;
    for (const auto& step : last.steps) bytes += step.second;
    gLink->port.Write(bytes);
    gLink->port.XmitWait();
}

bool Busy() { return gLink && gLink->holder != Holder::None; }

void TellUserBusy(const std::string& text) { Report::Notice(text); }

Hold::Hold(WhenBusy whenBusy) : held_(Take(Holder::Scope, whenBusy)) {}

Hold::~Hold() {
    if (held_ && gLink) gLink->holder = Holder::None;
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
    if (!gLink) return;
    gLink->holder = Holder::None;
    gLink->requestHandler = nullptr;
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
    if (gLink) {
        auto& list = gLink->listeners;
        list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& e) { return e.id == id_; }),
                   list.end());
    }
    id_ = 0;
}

bool Listener::Listening() const { return id_ != 0; }

void DeliverIncoming() {
    if (!gLink) return;
    Link& link = *gLink;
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
