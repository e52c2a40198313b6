#include "editors/banner/BannerStore.h"

#include <vector>

#include "editors/EditorLink.h"
#include "platform/Time.h"
#include "radio/SaveRestoreQ7Config.h"

namespace BannerStore {

namespace cfg = SaveRestoreQ7Config;

namespace {

constexpr uint8_t kTerminator = 0;
constexpr uint8_t kEmpty = 255;
constexpr int kCharacterPauseMs = 25;
// The radio's answer to a command it does not carry out.
constexpr const char* kRefusal = "?;";

bool EndsBanner(uint8_t byte) { return byte == kTerminator || byte == kEmpty; }

Ending ReadBytes(std::string& text, const std::function<bool()>& stop) {
    // Silent unless the radio answered the questions that come before hidden command mode.
    Ending ending = Ending::Silent;
    std::vector<uint8_t> bytes;
    cfg::InHiddenCommandMode([&] {
        ending = Ending::Done;
        for (int i = 0; i < kMaxLength; ++i) {
            if (stop && stop()) {
                ending = Ending::Stopped;
                break;
            }
            uint8_t byte = 0;
            if (!PromIO::ReadByte(kBank, uint8_t(kFirstAddress + i), byte)) {
                // After its attempts nothing more of the banner is asked; a radio that still
                // answers refused or garbled it.
                ending = cfg::SendCommandGetResponse(";").empty() ? Ending::Silent : Ending::Bad;
                break;
            }
            if (EndsBanner(byte)) break;
            bytes.push_back(byte);
        }
        return true;
    });
    if (ending == Ending::Done) text = EditorLink::TextOf(bytes);
    return ending;
}

Ending ReadBlock(std::string& text, Exchange& exchange) {
    exchange.command = cfg::FormatERCommand(uint8_t(kBank), kFirstAddress, kMaxLength);
    exchange.response = cfg::SendCommandGetResponse(exchange.command);
    if (!cfg::ParseResponse(uint8_t(kBank), kMaxLength, kFirstAddress, exchange.command, exchange.response))
        return exchange.response.empty() ? Ending::Silent : Ending::Bad;
    std::vector<uint8_t> bytes;
    for (int i = 0; i < kMaxLength; ++i) {
        uint8_t byte = 0;
        cfg::HexPairToBin(exchange.response.substr(size_t(8 + 2 * i), 2), byte);
        if (EndsBanner(byte)) break;
        bytes.push_back(byte);
    }
    text = EditorLink::TextOf(bytes);
    return Ending::Done;
}

// One byte written, paused after as asked, and read back.
bool WriteConfirmed(int address, uint8_t value, bool pause) {
    WriteByte(kBank, address, value);
    if (pause) platform::Sleep(kCharacterPauseMs);
    return EditorLink::ByteHolds(kBank, uint8_t(address), value);
}

Ending WriteBytes(const std::vector<uint8_t>& bytes) {
    // Silent unless the radio answered the questions that come before hidden command mode.
    Ending ending = Ending::Silent;
    cfg::InHiddenCommandMode([&] {
        bool ok;
        if (bytes.empty()) {
            ok = WriteConfirmed(kFirstAddress, kEmpty, false);
        } else {
            // The terminator first, so the radio never shows the new characters with an old tail.
            ok = WriteConfirmed(kFirstAddress + int(bytes.size()), kTerminator, false);
            for (size_t i = 0; ok && i < bytes.size(); ++i)
                ok = WriteConfirmed(kFirstAddress + int(i), bytes[i], true);
        }
        // An unconfirmed byte may be a radio that stopped listening: the write ends there either
        // way. The byte may have been stored, as may the terminator before it.
        ending = ok ? Ending::Done : Ending::Unconfirmed;
        return ok;
    });
    return ending;
}

Ending WriteBlock(uint8_t address, const std::vector<uint8_t>& data, Exchange& exchange) {
    exchange.command = cfg::FormatEWCommand(uint8_t(kBank), address, uint8_t(data.size()), data);
    exchange.response = cfg::SendCommandGetResponse(exchange.command);
    if (cfg::ParseWriteResponse(uint8_t(kBank), address, uint8_t(data.size()), exchange.command,
                                exchange.response))
        return Ending::Done;
    return exchange.response.empty() ? Ending::Silent : Ending::Bad;
}

}  // namespace

Ending Read(std::string& text, Exchange& exchange, const std::function<bool()>& stop) {
    text.clear();
    if (!EditorLink::RadioInMainFirmware()) return Ending::NotMain;
    return cfg::UsesBlockCommands() ? ReadBlock(text, exchange) : ReadBytes(text, stop);
}

Ending Write(const std::string& text, Exchange& exchange) {
    const std::vector<uint8_t> bytes = EditorLink::RadioBytes(text);
    if (int(bytes.size()) > kMaxLength) return Ending::TooLong;
    if (!EditorLink::RadioInMainFirmware()) return Ending::NotMain;
    if (!cfg::UsesBlockCommands()) return WriteBytes(bytes);
    // Only a refusal of the first block leaves the radio's banner as it was for sure: a block
    // that went unanswered or came back garbled may have been stored.
    const auto first = [&exchange](Ending ending) {
        if (ending == Ending::Bad && exchange.response == kRefusal) return Ending::Bad;
        return ending == Ending::Done ? Ending::Done : Ending::Unconfirmed;
    };
    if (bytes.empty()) return first(WriteBlock(kFirstAddress, {kEmpty}, exchange));
    const Ending terminator =
        first(WriteBlock(uint8_t(kFirstAddress + bytes.size()), {kTerminator}, exchange));
    if (terminator != Ending::Done) return terminator;
    return WriteBlock(kFirstAddress, bytes, exchange) == Ending::Done ? Ending::Done : Ending::Unconfirmed;
}

bool WriteByte(int64_t bank, int64_t address, int64_t value) {
    EditorLink::SendAndDrain(EditorLink::ByteWriteCommand(bank, address, value));
    return true;
}

}  // namespace BannerStore
