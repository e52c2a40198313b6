/*
 * Formats and sends one-byte writes to the radio, checks them by reading back, and converts
 * between UTF-8 text and the radio's bytes. SendAndDrain reads no reply, so a caller learns that a
 * byte was stored only from a later ByteHolds. The text functions all go through Codes, or CharOf
 * for the way back, so one character is always one byte.
 */
#include "editors/EditorLink.h"

#include <QList>
#include <QString>
#include <algorithm>

#include "app/Globals.h"
#include "platform/Serial.h"
#include "radio/RadioLink.h"
#include "radio/RadioText.h"

namespace EditorLink {

bool RadioInMainFirmware() { return Globals::FirmwareStatusIs(Globals::FirmwareStatus::Main); }

// Bank 1, address 5 and value 255 give "LDPW001.005.255;".
std::string ByteWriteCommand(int64_t bank, int64_t address, int64_t value) {
    return "LDPW" + RadioText::zeroPadded(bank, 3) + "." + RadioText::zeroPadded(address, 3) + "." +
           RadioText::zeroPadded(value, 3) + ";";
}

void SendAndDrain(const std::string& command) {
    platform::Serial& port = RadioLink::Port();
    port.Write(command);
    port.XmitWait();
}

bool ByteHolds(PromIO::EEPromBank bank, uint8_t address, uint8_t value) {
    return PromIO::Verify(bank, address, value);
}

// Going to UCS-4 makes a character beyond U+FFFF one code, where QString itself would count two
// units.
std::vector<uint32_t> Codes(const std::string& text) {
    const QList<uint> ucs = QString::fromUtf8(text.data(), qsizetype(text.size())).toUcs4();
    return std::vector<uint32_t>(ucs.begin(), ucs.end());
}

int64_t CharCount(const std::string& text) { return int64_t(Codes(text).size()); }

std::vector<uint8_t> RadioBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (uint32_t c : Codes(text)) bytes.push_back(RadioByte(c));
    return bytes;
}

// The explicit length of 1 keeps a zero byte as a character instead of ending the text. Bytes from
// 128 up become two UTF-8 bytes.
std::string CharOf(uint8_t byte) {
    const char32_t c = byte;
    return QString::fromUcs4(&c, 1).toStdString();
}

std::string TextOf(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (uint8_t b : bytes) text += CharOf(b);
    return text;
}

// é (0xE9) becomes É (0xC9). ÿ (0xFF) is kept because its capital lies outside Latin-1.
uint32_t UpperCode(uint32_t code) {
    if (code >= 'a' && code <= 'z') return code - 32;
    // Latin-1 small letters à to þ, but not the division sign.
    if (code >= 0xE0 && code <= 0xFE && code != 0xF7) return code - 32;
    return code;
}

// Sorting and removing duplicates first lets runs be found by comparing neighbours: 3, 1, 10, 9,
// 11, 3, 4 gives "1, 3, 4, 9 to 11". An empty list gives an empty text.
std::string NumberList(const std::vector<int>& numbers) {
    std::vector<int> n = numbers;
    std::sort(n.begin(), n.end());
    n.erase(std::unique(n.begin(), n.end()), n.end());
    std::string text;
    for (size_t i = 0; i < n.size();) {
        size_t j = i;
        while (j + 1 < n.size() && n[j + 1] == n[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        if (j >= i + 2) {
            text += std::to_string(n[i]) + " to " + std::to_string(n[j]);
        } else {
            text += std::to_string(n[i]);
            if (j == i + 1) text += ", " + std::to_string(n[j]);
        }
        i = j + 1;
    }
    return text;
}

}  // namespace EditorLink
