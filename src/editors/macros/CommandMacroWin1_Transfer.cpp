// The command macro editor's transfers of macros 1 to 16: reading them from the radio and
// writing them into it, byte by byte in hidden command mode below MCU revision 3.83 (macros 1 to
// 8 only: the radio's memory map has no banks 121 to 124 there) and by blocks from 3.83.
//
// Every reply is checked. A transfer ends at the first command the radio leaves unanswered after
// its attempts; a macro that was not read whole keeps its earlier text, and one message names
// the macros that were not transferred: for a write, those the radio did not confirm whole (it
// may hold part of them) apart from those of which nothing was sent.
#include <QCursor>
#include <QMainWindow>
#include <algorithm>

#include "app/Globals.h"
#include "editors/EditorLink.h"
#include "editors/macros/CommandMacroWin1.h"
#include "editors/macros/MacroRecord.h"
#include "platform/Serial.h"
#include "platform/Time.h"
#include "radio/RadioText.h"
#include "radio/Report.h"
#include "radio/SaveRestoreQ7Config.h"

namespace cfg = SaveRestoreQ7Config;

namespace {

constexpr int kByteRetries = 10;
constexpr int kLongestByteCaption = 15;
constexpr int kBlock = 64;

// The code of a one-character element; -1 for an element not read.
int CodeOf(const std::string& element) {
    const std::vector<uint32_t> codes = EditorLink::Codes(element);
    if (element.size() == 1 && element[0] == '\0') return 0;
    return codes.empty() ? -1 : int(codes[0] & 0xFF);
}

std::string ElementOf(uint8_t byte) { return byte == 0 ? std::string(1, '\0') : EditorLink::CharOf(byte); }

// Elements joined up to the first that holds code 0 (or was not read).
std::vector<uint8_t> JoinedBytes(const std::vector<std::string>& elements, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count && i < elements.size(); ++i) {
        const int code = CodeOf(elements[i]);
        if (code <= 0) break;
        bytes.push_back(uint8_t(code));
    }
    return bytes;
}

}  // namespace

// ---- Requests ------------------------------------------------------------------------------------

void CommandMacroWin1::StartRequest(bool writing) {
    if (transferRunning_ || IsClosed()) return;
    if (!EditorLink::RadioInMainFirmware()) {
        Report::Message("The Q7 is not running its main firmware, so its macros cannot be transferred.");
        return;
    }
    if (!request_.Begin(RadioLink::WhenBusy::Tell)) return;  // told; nothing sent
    transferRunning_ = true;
    failed_.clear();
    std::fill(sent_.begin(), sent_.end(), false);
    std::fill(whole_.begin(), whole_.end(), false);
    silent_ = false;
    mapLacksBanks_ = false;
    m_fWriting = writing;
    SetUIWaitCues(false);
    if (writing) {
        for (int i = 0; i < 16; ++i) {
            m_rgEditCaption[size_t(i)] = MacroField[size_t(i)]->Text();
            m_rgEditText[size_t(i)] = MacroCommand[size_t(i)]->Text();
        }
        BeginWrite(m_rgEditCaption, m_rgEditText);
    } else {
        BeginRead(m_rgEditCaption, m_rgEditText);
    }
    transferRunning_ = false;
    request_.End();
    // After a cancelled transfer the window has closed; its controls still stand until the
    // event loop deletes it.
    SetUIWaitCues(true);
    ReportOutcome();
}

void CommandMacroWin1::SetUIWaitCues(bool ready) {
    SaveButton->SetEnabled(ready);
    LoadMacrosButton->SetEnabled(ready);
    StoreMacrosButton->SetEnabled(ready);
    ProgressWheel1->SetVisible(!ready);
    for (int i = 0; i < 16; ++i) {
        MacroField[size_t(i)]->SetEnabled(ready);
        MacroCommand[size_t(i)]->SetEnabled(ready);
    }
    if (ready)
        RestoreCursor();
    else
        ShowWaitCursor();
}

void CommandMacroWin1::ShowWaitCursor() { widget()->setCursor(Qt::WaitCursor); }
void CommandMacroWin1::RestoreCursor() { widget()->unsetCursor(); }

bool CommandMacroWin1::BeginWrite(const std::vector<std::string>&, const std::vector<std::string>&) {
    if (IsRequestActive()) return false;
    m_fCancelled = false;
    m_fWriting = true;
    SaveQ7();
    return true;
}

bool CommandMacroWin1::BeginRead(const std::vector<std::string>&, const std::vector<std::string>&) {
    if (IsRequestActive()) return false;
    m_fCancelled = false;
    m_fWriting = false;
    SaveQ7();
    return true;
}

bool CommandMacroWin1::IsRequestActive() const { return false; }

bool CommandMacroWin1::IsValidQ7Macro(int64_t index) const { return index >= 0 && index < 16; }

void CommandMacroWin1::SaveQ7() {
    m_pCurrentState = 0;
    m_ixMemory = 0;
    m_ixChar = 0;
    m_dwErrorCode = 0;
    hiddenEntered_ = false;
    if (m_strQ7Mode.empty()) {
        m_strQ7Mode = SendCommandGetResponse("Q7;");
        if (m_strQ7Mode.empty()) {
            // The radio is not answering: nothing more is sent.
            silent_ = true;
            for (int i = 0; i < MacroRecord::kRadioMacros; ++i) MarkFailed(i);
            ExitQ7H();
            return;
        }
    }
    EnterQ7H();
}

void CommandMacroWin1::EnterQ7H() {
    m_pCurrentState = 1;
    if (!cfg::UsesBlockCommands()) {
        SendCommandNoResponse("Q7H;");
        hiddenEntered_ = true;
    }
    if (m_fWriting)
        WriteCaptionByte();
    else
        ReadCaptionByte();
}

void CommandMacroWin1::ExitQ7H() {
    if (hiddenEntered_) {
        // The kept reply to "Q7;" takes the radio out of hidden command mode, as long as it is a
        // setting the radio takes back; otherwise the plain setting does.
        SendCommandNoResponse(cfg::IsSettingReply(m_strQ7Mode, "Q7") ? m_strQ7Mode : std::string("Q70;"));
        hiddenEntered_ = false;
    }
    m_pCurrentState = m_finalstate;
    if (m_fCancelled) {
        transferRunning_ = false;  // the transfer is over: the close may go ahead
        Close();
    }
}

std::string CommandMacroWin1::SendCommandGetResponse(const std::string& command) {
    return cfg::SendCommandGetResponse(command);
}

void CommandMacroWin1::SendCommandNoResponse(const std::string& command) {
    platform::Serial& port = RadioLink::Port();
    port.Write(command);
    port.XmitWait();
    platform::DoEvents(20);
}

void CommandMacroWin1::MarkFailed(int macro) {
    if (std::find(failed_.begin(), failed_.end(), macro) == failed_.end()) failed_.push_back(macro);
}

void CommandMacroWin1::RestoreEarlier(int macro) {
    MacroField[size_t(macro)]->SetText(earlierCaption_[size_t(macro)]);
    MacroCommand[size_t(macro)]->SetText(earlierText_[size_t(macro)]);
}

void CommandMacroWin1::ReportOutcome() {
    if (m_fWriting) {
        ReportWrite();
        return;
    }
    // A read the user stopped changed nothing: the window has closed without keeping it.
    if (m_fCancelled) return;
    std::vector<int> numbers;
    for (int i : failed_) numbers.push_back(i + 1);
    if (mapLacksBanks_)
        for (int n = MacroRecord::kByteCommandMacros + 1; n <= MacroRecord::kRadioMacros; ++n)
            numbers.push_back(n);
    if (numbers.empty()) return;
    std::string text = "These macros were not read from the Q7: " + EditorLink::NumberList(numbers) + ".";
    if (silent_)
        text += "\n\nThe Q7 stopped answering.";
    else if (!failed_.empty())
        text += "\n\nThe Q7's replies were not valid.";
    if (mapLacksBanks_) text += "\n\nBefore firmware 3.83 the Q7 keeps only macros 1 to 8.";
    text += "\n\nTheir rows keep the text they had.";
    Report::Message(text);
}

void CommandMacroWin1::ReportWrite() {
    // A macro that went out in part may hold anything from its old to its new contents; one of
    // which nothing went out holds its old ones.
    std::vector<int> part, unsent;
    for (int i = 0; i < MacroRecord::kRadioMacros; ++i) {
        if (!sent_[size_t(i)])
            unsent.push_back(i + 1);
        else if (!whole_[size_t(i)])
            part.push_back(i + 1);
    }
    if (part.empty() && unsent.empty()) return;
    // A write the user stopped leaves the radio with the macros it had reached.
    std::string text = m_fCancelled ? "Writing to the Q7 was stopped." : "";
    const auto paragraph = [&text](const std::string& p) { text += (text.empty() ? "" : "\n\n") + p; };
    if (!part.empty())
        paragraph((m_fCancelled ? "These macros were written only in part: "
                                : "The Q7 did not confirm all of these macros: ") +
                  EditorLink::NumberList(part) +
                  ". Each may now hold part of its new contents and part of its old.");
    if (!unsent.empty())
        paragraph("These macros were not written to the Q7: " + EditorLink::NumberList(unsent) + ".");
    if (silent_) paragraph("The Q7 stopped answering.");
    if (mapLacksBanks_) paragraph("Before firmware 3.83 the Q7 keeps only macros 1 to 8.");
    Report::Message(text);
}

// ---- Reading ---------------------------------------------------------------------------------------

CommandMacroWin1::SlotByte CommandMacroWin1::ReadSlotByte(int macro, Slot slot) {
    const bool text = slot == Slot::Text;
    std::vector<std::string>& elements = text ? m_rgbText : m_rgbCaption;
    if (m_ixChar == 0) std::fill(elements.begin(), elements.end(), std::string());
    m_Bank = MacroRecord::BankOf(macro);
    const int offset = text ? MacroRecord::kCaptionSlot : 0;
    BeginGetPromByte(m_Bank, uint8_t(MacroRecord::RecordAddress(macro) + offset + m_ixChar),
                     text ? "TEXT" : "CAPTION");
    if (silent_) return SlotByte::Silent;
    std::string& element = elements[size_t(m_ixChar)];
    if (CodeOf(element) == 255) element = std::string(1, '\0');
    const bool failed = m_dwErrorCode != 0;
    ++m_ixChar;
    if (failed) return SlotByte::Failed;
    const int length = text ? MacroRecord::kTextSlot : kLongestByteCaption;
    return CodeOf(element) == 0 || m_ixChar == length ? SlotByte::Last : SlotByte::More;
}

void CommandMacroWin1::ReadCaptionByte() {
    m_pCurrentState = 3;
    for (int i = 0; i < 16; ++i) {
        earlierCaption_[size_t(i)] = MacroField[size_t(i)]->Text();
        earlierText_[size_t(i)] = MacroCommand[size_t(i)]->Text();
        captionRead_[size_t(i)] = false;
    }
    if (cfg::UsesBlockCommands()) {
        ReadBlocks();
        return;
    }
    // Macros 9 to 16 have no byte commands here: their rows keep their text.
    mapLacksBanks_ = true;
    m_ixMemory = 0;
    m_ixChar = 0;
    for (;;) {
        const int macro = int(m_ixMemory);
        const SlotByte got = ReadSlotByte(macro, Slot::Caption);
        if (got == SlotByte::Silent) {
            // No macro got its text: none was read whole.
            for (int i = 0; i < MacroRecord::kByteCommandMacros; ++i) {
                MarkFailed(i);
                if (captionRead_[size_t(i)]) RestoreEarlier(i);
            }
            ExitQ7H();
            return;
        }
        if (got == SlotByte::Failed) {
            MarkFailed(macro);  // its row keeps its text
        } else if (got == SlotByte::Last) {
            const std::string caption = RadioText::trimmed(EditorLink::TextOf(JoinedBytes(m_rgbCaption, 16)));
            MacroField[size_t(macro)]->SetText(caption);
            MacroField[size_t(macro)]->SetEnabled(true);
            captionRead_[size_t(macro)] = true;
        }
        if (got != SlotByte::More) {
            m_ixChar = 0;
            ++m_ixMemory;
        }
        if (m_fCancelled) {
            // A macro whose caption came but not its text was not read whole.
            for (int i = 0; i < MacroRecord::kByteCommandMacros; ++i)
                if (captionRead_[size_t(i)]) RestoreEarlier(i);
            ExitQ7H();
            return;
        }
        if (m_ixMemory >= MacroRecord::kByteCommandMacros) {
            m_ixChar = 0;
            m_ixMemory = 0;
            ReadTextByte();
            return;
        }
    }
}

void CommandMacroWin1::ReadTextByte() {
    m_pCurrentState = 6;
    const auto nextMacro = [this] {
        m_ixChar = 0;
        ++m_ixMemory;
    };
    while (m_ixMemory < MacroRecord::kByteCommandMacros) {
        if (!captionRead_[size_t(m_ixMemory)]) {
            nextMacro();  // not read whole already: its text is not asked for
            continue;
        }
        const int macro = int(m_ixMemory);
        const SlotByte got = ReadSlotByte(macro, Slot::Text);
        if (got == SlotByte::Silent) {
            for (int i = macro; i < MacroRecord::kByteCommandMacros; ++i) {
                MarkFailed(i);
                if (captionRead_[size_t(i)]) RestoreEarlier(i);
            }
            ExitQ7H();
            return;
        }
        if (got == SlotByte::Failed) {
            MarkFailed(macro);
            RestoreEarlier(macro);
            MacroCommand[size_t(macro)]->SetEnabled(true);
            nextMacro();
        } else if (got == SlotByte::Last) {
            MacroCommand[size_t(macro)]->SetText(
                EditorLink::TextOf(JoinedBytes(m_rgbText, size_t(MacroRecord::kTextSlot))));
            MacroCommand[size_t(macro)]->SetEnabled(true);
            nextMacro();
        }
        if (m_fCancelled) {
            // The macros whose text did not come were not read whole.
            for (int64_t i = m_ixMemory; i < MacroRecord::kByteCommandMacros; ++i)
                if (captionRead_[size_t(i)]) RestoreEarlier(int(i));
            ExitQ7H();
            return;
        }
    }
    ExitQ7H();
}

void CommandMacroWin1::BeginGetPromByte(PromIO::EEPromBank bank, uint8_t address, const std::string& kind) {
    if (IsRequestActive()) return;
    StartByteExchange();
    m_strGetCommand = PromIO::FormatReadByteCommand(bank, address);
    if (m_strGetCommand.empty()) {
        // The memory map has no such byte: nothing is sent or waited on.
        m_dwErrorCode = kErrNoResponse;
        return;
    }
    ReadProm(kind);
}

void CommandMacroWin1::StartByteExchange() {
    m_dwcRetry = 0;
    m_dwErrorCode = 0;
    m_fCancelRequested = false;
    m_strStopList = ";";
}

bool CommandMacroWin1::TryAgain() {
    if (m_dwcRetry >= kByteRetries || m_fCancelled) {
        m_dwErrorCode = kErrNoResponse;
        if (m_strCurrentResponse.empty() && !m_fCancelled) silent_ = true;
        return false;
    }
    ++m_dwcRetry;
    return true;
}

void CommandMacroWin1::ReadProm(const std::string& kind) {
    m_pCurrentState = 4;
    for (;;) {
        m_strCurrentResponse = SendCommandGetResponse(m_strGetCommand);
        if (PromIO::ParseReadResponse(m_strGetCommand, m_strCurrentResponse, m_pbByte)) {
            std::vector<std::string>& target = kind == "TEXT" ? m_rgbText : m_rgbCaption;
            if (size_t(m_ixChar) < target.size()) target[size_t(m_ixChar)] = ElementOf(m_pbByte);
            break;
        }
        if (!TryAgain()) break;
    }
    m_pCurrentState = m_finalstate;
}

void CommandMacroWin1::ReadBlocks() {
    for (int bank = 0; bank < MacroRecord::kRadioMacros / 2; ++bank) {
        if (m_fCancelled) break;
        const uint8_t bankNumber = uint8_t(PromIO::BankMacros1 + bank);
        std::vector<uint8_t> bytes(size_t(2 * MacroRecord::kRecordBytes), 0);
        bool good[4] = {false, false, false, false};
        for (int b = 0; b < 4 && !silent_; ++b) {
            const uint8_t address = uint8_t(b * kBlock);
            const std::string command = cfg::FormatERCommand(bankNumber, address, kBlock);
            const std::string reply = SendCommandGetResponse(command);
            if (cfg::ParseResponse(bankNumber, kBlock, address, command, reply)) {
                good[b] = true;
                for (int i = 0; i < kBlock; ++i)
                    cfg::HexPairToBin(reply.substr(size_t(8 + 2 * i), 2), bytes[size_t(address + i)]);
            } else if (reply.empty()) {
                silent_ = true;
            }
        }
        for (int k = 0; k < 2; ++k) {
            const int macro = 2 * bank + k;
            if (good[2 * k] && good[2 * k + 1]) {
                const auto record = bytes.begin() + k * MacroRecord::kRecordBytes;
                for (int i = 0; i < MacroRecord::kCaptionSlot; ++i)
                    m_rgbCaption[size_t(i)] = ElementOf(record[i]);
                for (int i = 0; i < MacroRecord::kTextSlot; ++i)
                    m_rgbText[size_t(i)] = ElementOf(record[MacroRecord::kCaptionSlot + i]);
                MacroField[size_t(macro)]->SetText(MacroRecord::CaptionText(
                    std::vector<uint8_t>(record, record + MacroRecord::kCaptionSlot)));
                MacroCommand[size_t(macro)]->SetText(MacroRecord::CommandText(std::vector<uint8_t>(
                    record + MacroRecord::kCaptionSlot, record + MacroRecord::kRecordBytes)));
            } else {
                MarkFailed(macro);  // a block of it failed: the row keeps its text
            }
            MacroField[size_t(macro)]->SetEnabled(true);
            MacroCommand[size_t(macro)]->SetEnabled(true);
        }
        if (silent_) {
            for (int macro = 2 * bank + 2; macro < MacroRecord::kRadioMacros; ++macro) MarkFailed(macro);
            break;
        }
    }
    ExitQ7H();
}

// ---- Writing ---------------------------------------------------------------------------------------

void CommandMacroWin1::WriteCaptionByte() {
    m_pCurrentState = 2;
    if (cfg::UsesBlockCommands()) {
        WriteBlocks();
        return;
    }
    mapLacksBanks_ = true;
    m_ixMemory = 0;
    m_ixChar = 0;
    if (!WriteSlotBytes(Slot::Caption)) {
        ExitQ7H();
        return;
    }
    m_ixMemory = 0;
    m_ixChar = 0;
    WriteTextByte();
}

void CommandMacroWin1::WriteTextByte() {
    m_pCurrentState = 9;
    WriteSlotBytes(Slot::Text);
    ExitQ7H();
}

bool CommandMacroWin1::WriteSlotBytes(Slot which) {
    const bool text = which == Slot::Text;
    std::vector<std::string>& elements = text ? m_rgbText : m_rgbCaption;
    const int offset = text ? MacroRecord::kCaptionSlot : 0;
    std::vector<uint8_t> slot;
    while (m_ixMemory < MacroRecord::kByteCommandMacros) {
        const int macro = int(m_ixMemory);
        platform::TextField& field = text ? static_cast<platform::TextField&>(*MacroCommand[size_t(macro)])
                                          : *MacroField[size_t(macro)];
        if (m_ixChar == 0) {
            slot = text ? MacroRecord::TextSlot(field.Text()) : MacroRecord::CaptionSlot(field.Text());
            std::fill(elements.begin(), elements.end(), std::string());
            for (size_t i = 0; i < slot.size() && i < elements.size(); ++i) elements[i] = ElementOf(slot[i]);
        }
        m_Bank = MacroRecord::BankOf(macro);
        const uint8_t value = slot[size_t(m_ixChar)];
        BeginSetPromByte(m_Bank, uint8_t(MacroRecord::RecordAddress(macro) + offset + m_ixChar), value);
        if (!m_strSetCommand.empty()) sent_[size_t(macro)] = true;
        // A byte not confirmed is named; the rest of the macro still goes out, so that it ends
        // with the new 0 bytes rather than running into old ones.
        if (m_dwErrorCode != 0) MarkFailed(macro);
        if (silent_) return false;
        ++m_ixChar;
        if (value == 0 || m_ixChar >= int64_t(slot.size())) {
            field.SetEnabled(true);
            // A macro is whole once its text has gone out after its caption, every byte confirmed.
            if (text)
                whole_[size_t(macro)] = std::find(failed_.begin(), failed_.end(), macro) == failed_.end();
            m_ixChar = 0;
            ++m_ixMemory;
        }
        if (m_fCancelled) return false;
    }
    return true;
}

void CommandMacroWin1::BeginSetPromByte(PromIO::EEPromBank bank, uint8_t address, uint8_t value) {
    if (IsRequestActive()) return;
    StartByteExchange();
    m_strSetCommand = PromIO::FormatWriteByteCommand(bank, address, value);
    m_strGetCommand = PromIO::FormatReadByteCommand(bank, address);
    m_strExpectedResponse = PromIO::FormatReadByteResponse(bank, address, value);
    if (m_strSetCommand.empty() || m_strGetCommand.empty()) {
        // The memory map has no such byte: nothing is sent or waited on.
        m_dwErrorCode = kErrNoResponse;
        return;
    }
    WriteProm();
}

void CommandMacroWin1::WriteProm() {
    m_pCurrentState = 8;
    for (;;) {
        SendCommandNoResponse(m_strSetCommand);
        m_strCurrentResponse = SendCommandGetResponse(m_strGetCommand);
        if (RadioText::equalsNoCase(m_strCurrentResponse, m_strExpectedResponse)) {
            m_dwErrorCode = 0;
            break;
        }
        if (!TryAgain()) break;
    }
    m_pCurrentState = m_finalstate;
}

void CommandMacroWin1::VerifyWrite() {}

void CommandMacroWin1::WriteBlocks() {
    std::vector<uint8_t> buffer(kBlock, 0);
    for (int macro = 0; macro < MacroRecord::kRadioMacros; ++macro) {
        if (m_fCancelled) break;
        const std::vector<uint8_t> record =
            MacroRecord::BlockRecord(MacroField[size_t(macro)]->Text(), MacroCommand[size_t(macro)]->Text());
        const uint8_t bank = uint8_t(MacroRecord::BankOf(macro));
        uint8_t address = MacroRecord::RecordAddress(macro);
        bool confirmed = true;
        for (size_t done = 0; done < record.size();) {
            const size_t n = std::min<size_t>(kBlock, record.size() - done);
            std::copy(record.begin() + long(done), record.begin() + long(done + n), buffer.begin());
            const std::string command = cfg::FormatEWCommand(bank, address, uint8_t(n), buffer);
            sent_[size_t(macro)] = true;
            const std::string reply = SendCommandGetResponse(command);
            if (!cfg::ParseWriteResponse(bank, address, uint8_t(n), command, reply)) {
                // The rest of this record is not sent after a block the radio did not confirm.
                confirmed = false;
                if (reply.empty()) silent_ = true;
                break;
            }
            done += n;
            address = uint8_t(address + kBlock);
        }
        whole_[size_t(macro)] = confirmed;
        MacroField[size_t(macro)]->SetEnabled(true);
        MacroCommand[size_t(macro)]->SetEnabled(true);
        if (silent_) break;
    }
    ExitQ7H();
}
