#include "SimClock.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace q7sim {

namespace {

constexpr int kTimeEntry = 73;
constexpr int kDateEntry = 29;
constexpr int kFormatEntry = 30;
constexpr int kNoEntry = -1;

int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Body(const std::string& cmd) { return Simulator::Upper(cmd.substr(0, cmd.size() - 1)); }

// Goes round within first..last.
int Wrap(int v, int first, int last) {
    const int n = last - first + 1;
    return first + ((v - first) % n + n) % n;
}

char Digit(int v) { return static_cast<char>('0' + v); }
char Marked(int v) { return static_cast<char>(0xB0 + v); }

}  // namespace

struct SimClock::State {
    std::mutex m;
    int64_t leadMs = 0;  // radio clock minus the computer's (UTC)
    DateFormat format = DateFormat::US;
    int entry = kNoEntry;
    int field = 0;
    DisplayFault fault = DisplayFault::None;
    int faultTimes = 0;
    int splitDelayMs = 30;
    int faultEntry = 0;  // 0: any

    DateTime Now() const { return FromEpochMs(WallMs() + leadMs); }
    void Set(const DateTime& t) { leadMs = ToEpochMs(t) - WallMs(); }

    std::string Menu(const std::string& cmd) {
        const std::string body = Body(cmd);
        if (body == "MN") {
            char buf[16];
            std::snprintf(buf, sizeof buf, "MN%03d;", entry == kNoEntry ? 255 : entry);
            return buf;
        }
        if (body.size() != 5 || !std::isdigit(static_cast<unsigned char>(body[2])) ||
            !std::isdigit(static_cast<unsigned char>(body[3])) ||
            !std::isdigit(static_cast<unsigned char>(body[4])))
            return "?;";
        const int n = std::stoi(body.substr(2));
        entry = n == 255 ? kNoEntry : n;
        field = 0;
        return {};
    }

    std::string Switch(const std::string& cmd) {
        const std::string body = Body(cmd);
        if (body != "SWT11" && body != "SWT12" && body != "SWT13") return "?;";
        if (entry == kTimeEntry || entry == kDateEntry) field = body[4] - '0';
        return {};
    }

    std::string Step(const std::string& cmd) {
        const std::string body = Body(cmd);
        if (body != "UP" && body != "DN") return "?;";
        const int by = body == "UP" ? 1 : -1;
        if (field == 0) return {};
        DateTime t = Now();
        if (entry == kTimeEntry) {
            if (field == 1) t.hour = Wrap(t.hour + by, 0, 23);
            if (field == 2) t.minute = Wrap(t.minute + by, 0, 59);
            if (field == 3) t.second = Wrap(t.second + by, 0, 59);
        } else if (entry == kDateEntry) {
            const bool us = format == DateFormat::US;
            const bool monthField = (us && field == 1) || (!us && field == 2);
            if (field == 3) t.year = 2000 + Wrap(t.year - 2000 + by, 0, 99);
            if (monthField) t.month = Wrap(t.month + by, 1, 12);
            if (field != 3 && !monthField)
                t.day = Wrap(t.day + by, 1, DaysInMonth(t.year, t.month));
            else if (t.day > DaysInMonth(t.year, t.month))
                t.day = DaysInMonth(t.year, t.month);
        } else {
            return {};
        }
        Set(t);
        return {};
    }

    std::string Display() {
        const DateTime t = Now();
        std::string fields;
        if (entry == kTimeEntry) {
            fields = std::string("T ") + Digit(t.hour / 10) + Digit(t.hour % 10) + Marked(t.minute / 10) +
                     Digit(t.minute % 10) + Marked(t.second / 10) + Digit(t.second % 10);
        } else if (entry == kDateEntry) {
            const bool us = format == DateFormat::US;
            const int first = us ? t.month : t.day;
            const int second = us ? t.day : t.month;
            const int year = t.year % 100;
            fields = std::string("D ") + Digit(first / 10) + Digit(first % 10) + Marked(second / 10) +
                     Digit(second % 10) + Marked(year / 10) + Digit(year % 10);
        } else if (entry == kFormatEntry) {
            fields = format == DateFormat::US ? "F DF--US" : "F DF--EU";
        } else if (entry == kNoEntry) {
            fields = "0014074000";  // the frequency
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "M %03d---", entry);
            fields = buf;
        }
        return "DS" + fields + "  ;";
    }
};

SimClock::SimClock(Simulator& sim) : state_(std::make_shared<State>()) {
    auto state = state_;
    sim.AddHandler("MN", [state](Simulator&, const std::string& cmd) {
        std::lock_guard lock(state->m);
        return state->Menu(cmd);
    });
    sim.AddHandler("SWT", [state](Simulator&, const std::string& cmd) {
        std::lock_guard lock(state->m);
        return state->Switch(cmd);
    });
    sim.AddHandler("UP", [state](Simulator&, const std::string& cmd) {
        std::lock_guard lock(state->m);
        return state->Step(cmd);
    });
    sim.AddHandler("DN", [state](Simulator&, const std::string& cmd) {
        std::lock_guard lock(state->m);
        return state->Step(cmd);
    });
    sim.AddHandler("DS", [state](Simulator& s, const std::string& cmd) -> std::string {
        if (Body(cmd) != "DS" || s.Q7Mode() == 0) return "?;";
        std::lock_guard lock(state->m);
        std::string reply = state->Display();
        DisplayFault fault = DisplayFault::None;
        if (state->fault != DisplayFault::None && state->faultTimes != 0 &&
            (state->faultEntry == 0 || state->faultEntry == state->entry)) {
            fault = state->fault;
            if (state->faultTimes > 0) --state->faultTimes;
        }
        switch (fault) {
            case DisplayFault::None:
                break;
            case DisplayFault::Split: {
                const std::string rest = reply.substr(6);
                s.Schedule(state->splitDelayMs, [rest](Simulator& sim) { sim.Send(rest); });
                reply.resize(6);
                break;
            }
            case DisplayFault::Doubled:
                reply += reply;
                break;
            case DisplayFault::StrayByte:
                reply = " " + reply;
                break;
            case DisplayFault::NoBit7:
                for (char& c : reply) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
                break;
        }
        return reply;
    });
}

void SimClock::Set(const DateTime& at) {
    std::lock_guard lock(state_->m);
    state_->Set(at);
}

SimClock::DateTime SimClock::Now() const {
    std::lock_guard lock(state_->m);
    return state_->Now();
}

int64_t SimClock::LeadMs() const {
    std::lock_guard lock(state_->m);
    return state_->leadMs;
}

void SimClock::SetLeadMs(int64_t ms) {
    std::lock_guard lock(state_->m);
    state_->leadMs = ms;
}

void SimClock::SetDateFormat(DateFormat format) {
    std::lock_guard lock(state_->m);
    state_->format = format;
}

SimClock::DateFormat SimClock::Format() const {
    std::lock_guard lock(state_->m);
    return state_->format;
}

int SimClock::MenuEntry() const {
    std::lock_guard lock(state_->m);
    return state_->entry;
}

int SimClock::SelectedField() const {
    std::lock_guard lock(state_->m);
    return state_->field;
}

void SimClock::SetDisplayFault(DisplayFault fault, int times, int splitDelayMs, int entry) {
    std::lock_guard lock(state_->m);
    state_->fault = fault;
    state_->faultTimes = times;
    state_->splitDelayMs = splitDelayMs;
    state_->faultEntry = entry;
}

int64_t SimClock::ToEpochMs(const DateTime& t) {
    using namespace std::chrono;
    const sys_days day = year{t.year} / month{unsigned(t.month)} / std::chrono::day{unsigned(t.day)};
    const auto at = day + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

SimClock::DateTime SimClock::FromEpochMs(int64_t ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> at{milliseconds{ms}};
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> hms{at - day};
    DateTime t;
    t.year = int(ymd.year());
    t.month = int(unsigned(ymd.month()));
    t.day = int(unsigned(ymd.day()));
    t.hour = int(hms.hours().count());
    t.minute = int(hms.minutes().count());
    t.second = int(hms.seconds().count());
    t.millisecond = int(hms.subseconds().count());
    return t;
}

int SimClock::DaysInMonth(int y, int m) {
    using namespace std::chrono;
    return int(unsigned((year{y} / month{unsigned(m)} / last).day()));
}

}  // namespace q7sim
