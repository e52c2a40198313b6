// What the radio sends back while the terminal runs: its text-buffer reports (MCU firmware 3.89
// and later) or its own text output (earlier firmware), shown in the receive area with the echo
// of the sent text in the echo colour. The echo frees room for the next characters to send.
// The polls' reports still on their way when the terminal stops are its own to drop.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/ReplyWait.h"
#include "terminal/Terminal.h"

namespace Terminal {

namespace {

bool isWhite(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

bool sameNoCase(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The whole number a field begins with; 0 when it begins with none.
long leadingNumber(const std::string& field) {
    size_t i = 0;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    long value = 0;
    for (; i < field.size() && std::isdigit(static_cast<unsigned char>(field[i])); ++i)
        value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

}  // namespace

void processTBdata() {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t semi; (semi = m_TBdata.find(';', start)) != std::string::npos; start = semi + 1)
        fields.push_back(m_TBdata.substr(start, semi - start));
    // What follows the last ";" is a report still arriving; a "report" that never ends keeps
    // only its newest bytes.
    m_TBdata = m_TBdata.substr(start);
    platform::Serial::KeepNewest(m_TBdata);

    // The decoded text of every report is shown; the echo only of the last one, which already
    // holds what the earlier ones echoed.
    std::string received;
    std::string echo;
    bool report = false;
    ForgetLostReports();
    for (const std::string& field : fields) {
        if (field.size() < 2 || !sameNoCase(field[0], 'T') || !sameNoCase(field[1], 'B')) continue;
        report = true;
        if (!m_pollsAwaited.empty()) m_pollsAwaited.pop_front();
        const bool stale = m_staleReports > 0;
        if (stale) --m_staleReports;
        const long waiting = leadingNumber(field.substr(2, 1));
        const long count = field.size() > 3 ? leadingNumber(field.substr(3, 2)) : 0;
        if (stale) {
            // Polled before the last "KY": "nothing waiting" would show its text as sent.
            if (waiting == 0 && count > 0 && field.size() > 5)
                received += field.substr(5, static_cast<size_t>(count));
            continue;
        }
        echo.clear();
        if (waiting == 0) {
            if (count > 0 && field.size() > 5) received += field.substr(5, static_cast<size_t>(count));
            echo = upper(m_strInput);
        } else {
            const long sent = static_cast<long>(m_strInput.size()) - waiting;
            if (sent > 0) echo = upper(m_strInput.substr(0, static_cast<size_t>(sent)));
        }
    }
    if (report) m_strOutput = received + echo;
}

namespace {

// The time the longest report ("TB", two counts, 99 characters and ";": 105 bytes of ten bits)
// takes at the line's speed.
int64_t longestReportUs() { return int64_t(105) * 10 * 1000000 / std::max(RadioLink::Port().Baud(), 1); }

}  // namespace

int64_t ReportWaitUs() { return 2 * longestReportUs() + 2000000; }

void ForgetLostReports() {
    const int64_t now = platform::Microseconds();
    while (!m_pollsAwaited.empty() && now - m_pollsAwaited.front() > ReportWaitUs()) {
        m_pollsAwaited.pop_front();
        // The stale ones are the oldest: they go first.
        if (m_staleReports > 0) --m_staleReports;
    }
}

bool PollTextBuffer() {
    if (!WriteToRadio("TB;")) return false;
    ForgetLostReports();
    m_pollsAwaited.push_back(platform::Microseconds());
    return true;
}

void DropLateReports() {
    platform::Serial& port = RadioLink::Port();
    ForgetLostReports();
    if (port.IsOpen() && !m_pollsAwaited.empty()) {
        const int64_t deadline = platform::Microseconds() + 2 * longestReportUs() + 250000;
        ReplyWait::Until(
            deadline,
            [&] {
                const std::string seen = port.LookAhead();
                return static_cast<size_t>(std::count(seen.begin(), seen.end(), ';')) >=
                       m_pollsAwaited.size();
            },
            [] { platform::DoEvents(5); });
    }
    if (port.IsOpen()) port.ReadAll();
    m_pollsAwaited.clear();
    m_staleReports = 0;
}

void Match() {
    const size_t awaited = m_strInput.size();
    // What arrived goes into the area in one append for each run of one colour, not one for
    // each character.
    std::string run;
    uint32_t runColour = m_charFormatNormal;
    for (const char c : m_strOutput) {
        uint32_t colour = m_charFormatNormal;
        while (!m_strInput.empty()) {
            const char p = m_strInput.front();
            if (sameNoCase(p, c) || (isWhite(p) && isWhite(c))) {
                colour = m_charFormatEcho;
                m_strInput.erase(0, 1);
            } else if (isWhite(c)) {
                colour = m_charFormatEcho;  // the radio added whitespace to its echo
            } else if (isWhite(p)) {
                m_strInput.erase(0, 1);  // the radio left the pending whitespace out
                continue;
            }
            break;
        }
        if (!run.empty() && colour != runColour) {
            AppendToOutput(run, runColour);
            run.clear();
        }
        runColour = colour;
        run += c;
    }
    if (!run.empty()) AppendToOutput(run, runColour);
    m_strOutput.clear();
    // The radio is still answering.
    if (m_strInput.size() < awaited) m_echoAwaitedSince = Milliseconds();
    if (m_fTransmitAllowed) PostSend();
}

}  // namespace Terminal
