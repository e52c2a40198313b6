#pragma once
// A small RTF reader for the documents the viewers show (licence, release notes): paragraphs,
// line breaks, tabs, bold, italic, underline, font sizes, the colour table, \'hh characters
// (Windows-1252) and \uN characters. Everything else is skipped. Damaged input never fails:
// what can be read is shown.
#include <string>

class QTextDocument;

namespace platform {

// Replaces the document's contents. Input that does not start with "{\rtf" is shown as plain
// text (UTF-8, or Windows-1252 when it is not valid UTF-8) and the result is false.
// Font sizes are set in pixels, one per point, as the program's controls are.
bool RtfToDocument(const std::string& rtfBytes, QTextDocument& doc);

}  // namespace platform
