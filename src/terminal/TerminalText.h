#pragma once
// The terminal's work on its two styled text areas: coloured runs, taking the next characters
// to send, and the conversion between the areas' text and the radio's bytes.
#include <QString>
#include <cstdint>
#include <string>

namespace platform {
class TextArea;
}

namespace TerminalText {

// Radio bytes as area text, one character a byte.
QString FromRadio(const std::string& bytes);
// Area text as radio bytes: a line break is CR, a character the radio's one-byte text cannot
// carry is "?".
std::string ToRadio(const QString& text);

// Characters in the area (line breaks count one).
int Length(const platform::TextArea* area);

// Appends text at the end in the colour; the user's caret, selection and view stay where they
// are. CR, LF and CR LF each make one line break, also when a CR LF comes in two appends.
// A line longer than the area is wide is broken where the area wraps it (at kLongestLine
// characters while the area is not shown), so no paragraph grows long and an append costs the
// same however long the line and the area have grown; the area's text and what is copied from
// it leave those breaks out.
void AppendRun(platform::TextArea* area, const QString& text, uint32_t rgb);
inline constexpr int kLongestLine = 256;

// Readies an area that text is appended to without end (the receive area, the command tester's
// replies): it keeps no undo history, which would hold everything ever shown; its vertical
// scroll bar stays, as its coming would narrow the area under lines already broken at its
// width; and with `keptLines` it keeps its newest lines only (a scrollback, as terminal programs
// keep): once an append makes an eighth more, the oldest go.
void UseForEndlessText(platform::TextArea* area, int keptLines = 0);

// Puts the caret at the end, inserts the text there in the colour and leaves the caret after it.
void InsertAtEnd(platform::TextArea* area, const QString& text, uint32_t rgb);

// Selects `count` characters from `start`, colours them and returns them (unchanged text).
QString TakeRange(platform::TextArea* area, int start, int count, uint32_t rgb);

// Colours the characters from `start` on.
void ColourRange(platform::TextArea* area, int start, int count, uint32_t rgb);

// The colour of the selection, or of text typed at the caret when nothing is selected.
void SetTypingColour(platform::TextArea* area, uint32_t rgb);

// Caret at the end, nothing selected.
void CaretToEnd(platform::TextArea* area);

// Brings the last line into view.
void ScrollToEnd(platform::TextArea* area);

// The colour of the character at `pos` (for tests and the receive area's checks).
uint32_t ColourAt(const platform::TextArea* area, int pos);

}  // namespace TerminalText
