// The terminal's memories: a memory button, or its Ctrl shortcut, appends the memory's text of
// the current mode to the typing area with its bracket macros acted on.
#include <QString>
#include <cctype>

#include "platform/Control.h"
#include "terminal/Terminal.h"
#include "terminal/TerminalText.h"

namespace Terminal {

namespace {

// Position of the first occurrence of `name`, without regard to case.
size_t findNoCase(const std::string& text, const std::string& name) {
    if (name.size() > text.size()) return std::string::npos;
    for (size_t i = 0; i + name.size() <= text.size(); ++i) {
        bool same = true;
        for (size_t j = 0; j < name.size() && same; ++j)
            same = std::toupper(static_cast<unsigned char>(text[i + j])) ==
                   std::toupper(static_cast<unsigned char>(name[j]));
        if (same) return i;
    }
    return std::string::npos;
}

// Replaces the first occurrence of `name`; true when there was one.
bool replaceFirst(std::string& text, const std::string& name, const std::string& by) {
    const size_t at = findNoCase(text, name);
    if (at == std::string::npos) return false;
    text.replace(at, name.size(), by);
    return true;
}

}  // namespace

void AppendMessageMemory(int64_t index) {
    TerminalText::SetTypingColour(TheScreen().InputText, m_charFormatNormal);
    const std::string text = ReplaceBracketMacros(GetMemoryText(index));
    AppendToInput(text, m_charFormatNormal);
    if (m_fTxOn) {
        m_fTxOn = false;
        SetXmitAllowed(true);
    }
    WakeupTransmit();
}

std::string GetMemoryText(int64_t index) {
    const int64_t mode = GetCurrentMode();
    const auto* texts = TheScreen().memories[mode == CW ? 0 : mode == RTTY ? 1 : 2];
    if (!texts || index < 0 || static_cast<size_t>(index) >= texts->size()) return {};
    return (*texts)[static_cast<size_t>(index)];
}

std::string ReplaceBracketMacros(const std::string& text) {
    std::string out = text;
    if (replaceFirst(out, "[TXOFF]", "")) m_fTxOff = true;
    if (replaceFirst(out, "[TXON]", "")) m_fTxOn = true;
    replaceFirst(out, "[CRLF]", "\r");
    replaceFirst(out, "[NL]", "\r");
    return out;
}

}  // namespace Terminal
