// The serial data event: bytes the radio sends unasked go to whoever listens on the radio link:
// the command tester while its tab is shown, the running terminal, a running transmit gain
// calibration. Otherwise nothing is read and the bytes wait in the port for the exchange that is
// polling for them. While a radio operation holds the link its replies are its own.
#include <QColor>
#include <QTextCursor>
#include <QTextEdit>
#include <cmath>
#include <cstdio>

#include "app/DataRouting.h"
#include "app/Globals.h"
#include "calibration/WizardWindow1.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalText.h"
#include "ui/mainwindow/Window1.h"

namespace DataRouting {

bool CutReply(std::string& pending, std::string& reply) {
    size_t end;
    if (!pending.empty() && pending[0] == '?') {
        end = 1;
    } else {
        const size_t semi = pending.find(';');
        if (semi == std::string::npos) return false;
        end = semi + 1;
    }
    reply = pending.substr(0, end);
    pending.erase(0, end);
    return true;
}

std::string FormatElapsedMs(double ms) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", ms);
    std::string s = buf;
    if (s.rfind("0.", 0) == 0)
        s.erase(0, 1);
    else if (s.rfind("-0.", 0) == 0)
        s.erase(1, 1);
    return s;
}

void RouteTxGainReplies(const TxGainTarget& t) {
    while (t.requestInProgress()) {
        *t.pending += t.readAll();
        // A reply that never ends does not fill the memory: its newest bytes are kept.
        platform::Serial::KeepNewest(*t.pending);
        std::string reply;
        if (!CutReply(*t.pending, reply)) break;  // the rest comes with a later event
        *t.current = reply;
        const double elapsedMs =
            (static_cast<double>(platform::Microseconds()) - t.lastTraceMicros()) / 1000.0;
        t.appendTrace("Response '" + Window1::HighAsciiToHex(reply) + "' " + FormatElapsedMs(elapsedMs) +
                      " msec");
        if (!WizardWindow1::StartsWith(reply, "IF")) t.action();
    }
}

}  // namespace DataRouting

std::string Window1::HighAsciiToHex(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b < 32 || b > 126) {
            out += "\\x";
            if (b > 15) out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

void Window1::Serial1_DataAvailable() { RadioLink::DeliverIncoming(); }

void Window1::ShowTesterReplies(platform::Serial& port) {
    if (mEditingMacros || Globals::mstartup) return;  // the bytes wait in the port
    const std::string shown = HighAsciiToHex(port.ReadAll());
    if (!TesterTermField) return;
    // Replies in black; the tester writes its commands in green.
    if (auto* edit = qobject_cast<QTextEdit*>(TesterTermField->widget())) {
        edit->setTextColor(QColor(0, 0, 0));
        // A device that never stops sending does not fill the memory: the area keeps no undo
        // history and its newest text, hundreds of replies, dropping the oldest a quarter at a
        // time. Its lines are broken where the area wraps them, so a flood without line breaks
        // costs the same for each byte however long it goes on.
        TerminalText::UseForEndlessText(TesterTermField);
        TerminalText::AppendRun(TesterTermField, QString::fromStdString(shown), 0x000000);
        const int length = edit->document()->characterCount() - 1;
        if (length > DataRouting::kTesterRepliesKept + DataRouting::kTesterRepliesKept / 4) {
            QTextCursor oldest(edit->document());
            oldest.setPosition(length - DataRouting::kTesterRepliesKept, QTextCursor::KeepAnchor);
            oldest.removeSelectedText();
        }
    } else {
        TesterTermField->AppendText(shown);
    }
}

void Window1::PassTerminalData(platform::Serial& port) {
    if (Globals::mstartup) return;
    if (Globals::m_dwMcuRevision >= 389) {
        Terminal::m_TBdata += port.ReadAll();
        Terminal::processTBdata();
    } else {
        // Older firmware sends its decoded text by itself.
        Terminal::m_strOutput = port.ReadAll();
    }
    if (!Terminal::m_strOutput.empty()) Terminal::Match();
}

void Window1::ListenForTab(int64_t tab) {
    // Only the shown tab's reader takes unasked bytes; on other tabs they wait for the polling code.
    if (tab == Globals::kTabCommandTester)
        m_TesterListener.Listen([this](platform::Serial& port) { ShowTesterReplies(port); });
    else
        m_TesterListener.Stop();
    // The terminal takes its bytes through its own request while it runs (terminal/).
}
