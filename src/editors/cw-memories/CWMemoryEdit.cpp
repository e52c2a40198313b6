/*
 * Runs the editor window for two banks of four CW memories: it reads them from the radio, filters
 * what is typed or pasted, and writes the texts back on Save. Event_Open defers the read to
 * ReadWhenShown, and StartRequest then takes the radio link, keeps the radio's settings and fills
 * the fields through readMemories. Each memory has an original text and an edited one, and the
 * difference between them drives Save and the question on Cancel. m_fMemoryRead marks the memories
 * read to their end; the others stay disabled and are reported. m_fErrorStop is the stop flag
 * polled during reads and writes, while closeRequested_ also closes the window once the transfer
 * has returned. Event_Close takes the radio back out of the state StartRequest put it in, if
 * radioPrepared_ says it got that far.
 */
#include "editors/cw-memories/CWMemoryEdit.h"

#include <QWidget>

#include "app/UniHelpGlobals.h"
#include "editors/EditorFields.h"
#include "editors/EditorLink.h"
#include "platform/Serial.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/Morse.h"
#include "radio/RadioLink.h"
#include "radio/Report.h"
#include "radio/SaveRestoreQ7Config.h"
#include "ui/dialogs/MessageChoice.h"
#include "ui/mainwindow/Window1.h"

namespace cwmemoryedit {

CWmemfield::CWmemfield(platform::Window* window, int index) : platform::TextField(window, "CWmemfield") {
    SetIndex(index);
}

}  // namespace cwmemoryedit

namespace {

using CWMemoryStore::kMemories;

const char* const kProsignKey = "CW Prosigns:   _ AA     + AR     % AS     = BT     ( KN     * SK     ! VE";
const char* const kSpecialKey = "\"~\" is half space, \"|\" is IM (..--)";
constexpr int kDesignTextSize = 12;

// Does nothing when the main window or its status label does not exist, so callers need no check
// of their own.
void SetMainStatus(const std::string& text) {
    if (Window1::HasInstance() && Window1::Instance()->DisplayStatus)
        Window1::Instance()->DisplayStatus->SetText(text);
}

// What a save left undone, memory by memory.
std::string UnsavedMemories(const CWMemoryStore::WriteResult& result) {
    // Each paragraph brings its own leading blank line, so callers can append the result directly;
    // it stays empty when both lists are empty. The lists are kept apart because a failed memory
    // may hold mixed text, while one not written still has its earlier text.
    std::string text;
    if (!result.failed.empty())
        text += "\n\nThe Q7 did not confirm these CW memories, which may now hold part of their new text: " +
                CWMemoryStore::MemoryNames(result.failed) + ".";
    if (!result.notWritten.empty())
        text += "\n\nThese CW memories were not written and keep their earlier text in the Q7: " +
                CWMemoryStore::MemoryNames(result.notWritten) + ".";
    return text;
}

// Shared by the read and write reports for a radio that is outside its main firmware.
const char* const kOpenAgainInMainFirmware =
    "Start the Q7 in its main firmware, press \"Check Revisions Now\" on the Firmware tab, and open this "
    "editor again.";

// saveAction keeps this text so that it can put it back when a save is refused before it starts;
// without a main window it is empty.
std::string MainStatus() {
    if (Window1::HasInstance() && Window1::Instance()->DisplayStatus)
        return Window1::Instance()->DisplayStatus->Text();
    return {};
}

}  // namespace

// The controls must exist before SetTabOrder, which uses the widgets of all fields and buttons
// without a null check.
CWMemoryEdit::CWMemoryEdit() {
    Layout();
    CreateControls();
    SetTabOrder();
    Open = [this] { Event_Open(); };
    CancelClose = [this] { return CancelCloseRequest(); };
    CloseEvent = [this] { Event_Close(); };
    CenterOnParent(Window1::HasInstance() ? Window1::Instance() : nullptr);
}

// The pending opening read and the timer both call back into this object, so both are stopped
// before its members go.
CWMemoryEdit::~CWMemoryEdit() {
    opening_.Stop();
    AsyncTimer.SetMode(platform::Timer::ModeOff);
}

// ---- Design ------------------------------------------------------------------------------------

void CWMemoryEdit::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Document);
    SetTitle("Edit CW Memories");
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 560, 456);
}

// Each group box is created before the labels and fields it frames, so it does not come to lie
// over them. Fields and buttons other than Cancel start disabled; SetUIWaitCues enables them after
// the read.
void CWMemoryEdit::CreateControls() {
    const auto place = [](platform::Control* c, int left, int top, int width, int height, int size) {
        c->SetBounds(left, top, width, height);
        c->SetTextSize(size);
    };
    const auto label = [&](const std::string& name, const std::string& text, int left, int top, int width,
                           int height, int size = kDesignTextSize) {
        auto* l = Add(std::make_unique<platform::Label>(this, name, text));
        place(l, left, top, width, height, size);
        return l;
    };
    const auto group = [&](const std::string& name, const std::string& caption, int left, int top, int width,
                           int height) {
        auto* g = Add(std::make_unique<platform::GroupBox>(this, name, caption));
        place(g, left, top, width, height, kDesignTextSize);
        return g;
    };
    const auto button = [&](const std::string& name, const std::string& caption, int left, int top) {
        auto* b = Add(std::make_unique<platform::PushButton>(this, name, caption));
        b->SetBounds(left, top, 80, 20);
        return b;
    };
    // The list gets its full size first, because the helper below stores each field by index
    // rather than appending it.
    CWmemfield.assign(kMemories, nullptr);
    // Index 0 to 3 is M1 to M4 of bank 1, and 4 to 7 is M1 to M4 of bank 2. The same index selects
    // the memory in every per-memory array, so M2 of bank 2 is index 5 throughout.
    const auto field = [&](int index, int top) {
        auto* f = Add(std::make_unique<cwmemoryedit::CWmemfield>(this, index));
        place(f, 61, top, 471, 22, kDesignTextSize);
        EditorFields::LimitTyping(*f, CWMemoryStore::kMaxLength);
        f->SetEnabled(false);
        // Text comes in only through the keys and the pastes that filter it.
        f->widget()->setAcceptDrops(false);
        f->widget()->setAttribute(Qt::WA_InputMethodEnabled, false);
        // The index is captured by value, so each field's handlers keep working on their own
        // memory after this helper has returned.
        f->KeyDown = [this, index](const std::string& key, int) { return CWmemfield_KeyDown(index, key); };
        f->MouseDown = [this, index](int x, int y, bool contextual) {
            return CWmemfield_MouseDown(index, x, y, contextual);
        };
        f->TextChange = [this, index] { CWmemfield_TextChange(index); };
        CWmemfield[size_t(index)] = f;
    };

    GroupBox1 = group("GroupBox1", "Bank 1", 20, 18, 520, 169);
    StaticText1 = label("StaticText1", "M1", 31, 48, 28, 22);
    field(0, 48);
    StaticText2 = label("StaticText2", "M2", 31, 82, 28, 22);
    field(1, 82);
    StaticText3 = label("StaticText3", "M3", 31, 116, 28, 22);
    field(2, 116);
    StaticText4 = label("StaticText4", "M4", 31, 150, 28, 22);
    field(3, 150);
    GroupBox3 = group("GroupBox3", "", 20, 376, 520, 60);
    StaticText9 = label("StaticText9", kProsignKey, 25, 383, 492, 20);
    StaticText10 = label("StaticText10", kSpecialKey, 25, 408, 205, 20);
    HelpButton = button("HelpButton", "Help", 242, 408);
    HelpButton->SetEnabled(false);
    HelpButton->Action = [this] { HelpButton_Action(); };
    SaveButton = button("SaveButton", "Save", 348, 408);
    SaveButton->SetEnabled(false);
    SaveButton->Action = [this] { SaveButton_Action(); };
    CancelButton = button("CancelButton", "Cancel", 452, 407);
    CancelButton->SetCancel(true);
    CancelButton->Action = [this] { CancelButton_Action(); };
    GroupBox2 = group("GroupBox2", "Bank 2", 20, 195, 520, 169);
    StaticText5 = label("StaticText5", "M1", 31, 225, 28, 22);
    field(4, 225);
    StaticText6 = label("StaticText6", "M2", 31, 259, 28, 22);
    field(5, 259);
    StaticText7 = label("StaticText7", "M3", 31, 293, 28, 22);
    field(6, 293);
    StaticText8 = label("StaticText8", "M4", 31, 327, 28, 22);
    field(7, 327);
    // The timer stays off until ReadWhenShown needs it to close the window.
    AsyncTimer.SetMode(platform::Timer::ModeOff);
    AsyncTimer.SetPeriod(50);
    AsyncTimer.Action = [this] { AsyncTimer_Action(); };
    ProgressWheel1 = Add(std::make_unique<platform::ProgressWheel>(this, "ProgressWheel1"));
    ProgressWheel1->SetBounds(149, 437, 16, 16);
    DisplayStatus = label("DisplayStatus", "Reading CW memories", 22, 436, 123, 18, 11);
    DisplayStatus->Open = [this] { DisplayStatus_Open(); };
    ProgressBar1 = Add(std::make_unique<platform::ProgressBar>(this, "ProgressBar1"));
    ProgressBar1->SetBounds(149, 437, 100, 15);
    ProgressBar1->SetMaximum(100);
    ProgressBar1->SetValue(0);
    ProgressBar1->SetVisible(false);
    Label1 = label("Label1", "Edit CW Memories", 377, 10, 163, 20, 16);
    Label1->SetTextAlign(platform::Label::Align::Right);
    Label1->SetVisible(false);
}

// Focus runs through the fields by index, then Help, Save and Cancel. Qt links the widgets in
// pairs, so 8 fields and 3 buttons make 11 entries and 10 calls.
void CWMemoryEdit::SetTabOrder() {
    std::vector<QWidget*> chain;
    for (auto* f : CWmemfield) chain.push_back(f->widget());
    chain.push_back(HelpButton->widget());
    chain.push_back(SaveButton->widget());
    chain.push_back(CancelButton->widget());
    for (size_t i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

// ---- Opening and closing -----------------------------------------------------------------------

void CWMemoryEdit::Event_Open() {
    m_Bank = PromIO::BankCWMemory1;
    m_dwErrorCodeAtRestore = 0;
    m_fErrorStop = false;
    m_fRepeat = false;
    m_fRequestInProgress = false;
    m_fWriting = false;
    m_stateCurrent = 31;
    m_nMemory = 0;
    // Stays set while the editor is open; Event_Close clears it.
    Globals::m_CWmemEditActive = true;
    // It shares its place with the progress wheel.
    ProgressBar1->SetTop(434);
    // The read starts from the window's own loop once it is on screen.
    opening_.Start(*this, [this] { ReadWhenShown(); });
}

// StartRequest's return value carries nothing here; its outcome is in the two flags. m_fErrorStop
// is set when the link was busy or the user pressed Cancel, closeRequested_ when the close box was
// used. The close goes through the timer, so it happens after this call has returned.
void CWMemoryEdit::ReadWhenShown() {
    StartRequest();
    if (m_fErrorStop || closeRequested_) {
        AsyncTimer.SetMode(platform::Timer::ModeSingle);
        AsyncTimer.Reset();
    }
}

// Returning true keeps the window open. During a transfer the request is only noted: the transfer
// sees m_fErrorStop, and ReadWhenShown or saveAction closes the window afterwards.
bool CWMemoryEdit::CancelCloseRequest() {
    if (TransferRunning()) {
        // Stops the transfer like Cancel; the window closes once it has returned.
        closeRequested_ = true;
        m_fErrorStop = true;
        DisplayStatus->SetText("Cancelling...");
        return true;
    }
    // Before the radio has been prepared, Event_Close has nothing to send, so a busy link is then
    // no reason to refuse the close.
    if (radioPrepared_ && RadioLink::Busy()) {
        // The closing commands could not go out now.
        RadioLink::TellUserBusy();
        return true;
    }
    return false;
}

void CWMemoryEdit::Event_Close() {
    Globals::m_CWmemEditActive = false;
    opening_.Stop();
    AsyncTimer.SetMode(platform::Timer::ModeOff);
    // The flag is cleared before anything is sent, so a second close event sends nothing.
    if (!radioPrepared_) return;
    radioPrepared_ = false;
    // Taken without telling the user, since CancelCloseRequest has already refused a close while
    // the link was busy.
    RadioLink::Hold hold(RadioLink::WhenBusy::Skip);
    if (!hold.Held()) return;
    EditorLink::SendAndDrain("q7h;");
    // The settings kept at the opening go back, which also takes the radio out of hidden
    // command mode.
    SaveRestoreQ7Config::LeaveHiddenCommandMode();
    // Waits for the output to drain while the hold is still in scope, so the closing commands are
    // out before the link passes to another user.
    RadioLink::Port().XmitWait();
}

// ---- Reading -----------------------------------------------------------------------------------

bool CWMemoryEdit::StartRequest() {
    m_fReading = true;
    RadioLink::Request request;
    // The link is not requested here. readMemories still runs because it clears the read marks,
    // ends the wait cues and sets the ending that the report needs.
    if (!EditorLink::RadioInMainFirmware()) {
        readMemories();  // reads nothing
        ReportUnread(readEnding_);
        return false;
    }
    if (!request.Begin(RadioLink::WhenBusy::Tell)) {
        // Nothing was sent; an editor without the memories has nothing to offer.
        m_fReading = false;
        // ReadWhenShown sees this and closes the window.
        m_fErrorStop = true;
        return false;
    }
    // The radio's settings, kept for the editor's closing, which leaves hidden command mode.
    const bool answered = SaveRestoreQ7Config::KeepOriginalSettings();
    if (!answered || m_fErrorStop) {
        // Silent, or stopped before anything was changed in the radio.
        m_fReading = false;
        SetUIWaitCues(true);
        ProgressWheel1->SetVisible(false);
        // After a stop by the user the window is about to close, so no message is shown.
        if (!m_fErrorStop) ReportUnread(CWMemoryStore::Ending::Silent);
        return false;
    }
    platform::Serial& port = RadioLink::Port();
    port.Write("TT0;AI0;Q7H;");
    port.XmitWait();
    // Set only once the preparing commands are out, and before the read, so that closing after a
    // stopped or failed read still restores the radio.
    radioPrepared_ = true;
    readMemories();
    // The link is released before a message goes up.
    request.End();
    if (readEnding_ != CWMemoryStore::Ending::Cancelled && !m_fErrorStop) ReportUnread(readEnding_);
    return false;
}

// Decodes the raw bytes kept by the last read; readMemories calls it only for a memory that was
// read to its end.
std::string CWMemoryEdit::GetMemory(int memory) const {
    return CWMemoryStore::Decode(m_rgbMorse[size_t(memory)]);
}

void CWMemoryEdit::readMemories() {
    m_fReading = true;
    // Cleared first, so a memory that the read never gets to counts as unread.
    m_fMemoryRead.fill(false);
    const CWMemoryStore::ReadResult result = CWMemoryStore::Read(
        m_rgbMorse, [this] { return m_fErrorStop; },
        [this](int m, bool complete) {
            // A memory not read to its end shows nothing: its part is not its text.
            m_fMemoryRead[size_t(m)] = complete;
            const std::string text = complete ? GetMemory(m) : std::string();
            // Both copies start equal, so a later difference means an edit. An unread memory also
            // gets two empty texts here, and only its read mark tells it from a memory that is
            // really empty.
            m_CWmemFieldOriginal[size_t(m)] = text;
            m_CWmemField[size_t(m)] = text;
            CWmemfield[size_t(m)]->SetText(text);
            CWmemfield[size_t(m)]->SetSelStart(0);  // its beginning in view
        });
    // Must follow the read, because it enables each field according to its read mark.
    SetUIWaitCues(true);
    DisplayStatus->SetText("Ready");
    ProgressWheel1->SetVisible(false);
    // Cleared only after SetUIWaitCues, which handles waiting events: a click handled there still
    // finds the read marked as running.
    m_fReading = false;
    readEnding_ = result.ending;
}

// Goes by the read marks rather than by the ending, so a read that finished but left one memory
// incomplete is still reported, and one that got them all stays silent.
void CWMemoryEdit::ReportUnread(CWMemoryStore::Ending ending) {
    std::vector<int> unread;
    for (int m = 0; m < kMemories; ++m)
        if (!m_fMemoryRead[size_t(m)]) unread.push_back(m);
    if (unread.empty()) return;
    std::string text;
    if (ending == CWMemoryStore::Ending::NotMain) {
        text =
            std::string("The Q7 is not running its main firmware, so its CW memories cannot be read.\n\n") +
            kOpenAgainInMainFirmware;
    } else {
        if (ending == CWMemoryStore::Ending::Silent) text = "The Q7 stopped answering.\n\n";
        text += "These CW memories could not be read from the Q7: " + CWMemoryStore::MemoryNames(unread) +
                ".\n\nThey stay as they are in the Q7; the editor does not show or write them.";
    }
    Report::Message(text);
}

// ---- Wait cues, Save, Cancel, Help ----------------------------------------------------------------

bool CWMemoryEdit::SetUIWaitCues(bool ready) {
    HelpButton->SetEnabled(ready);
    SaveButton->SetEnabled(ready);
    ProgressBar1->SetVisible(!ready);
    DisplayStatus->SetText(ready ? "Ready" : "Writing CW memories");
    for (int i = 0; i < kMemories; ++i) CWmemfield[size_t(i)]->SetEnabled(ready && m_fMemoryRead[size_t(i)]);
    // Handles waiting events so that the new state shows before a transfer goes on. Button and
    // close handlers can run inside this call, so the transfer flags must be set before it.
    platform::DoEvents(0);
    return true;
}

void CWMemoryEdit::saveAction() {
    // Events are handled during a transfer, so a second Save could arrive while one is running or
    // after the window has closed.
    if (TransferRunning() || IsClosed()) return;
    RadioLink::Request request;
    if (!request.Begin(RadioLink::WhenBusy::Tell)) return;  // told; nothing sent
    m_fWriting = true;
    const std::string before = MainStatus();
    SetMainStatus("Writing CW Memories...");
    const WriteOutcome outcome = writeMemories();
    request.End();
    // A stop can arrive when nothing was left to write; the save then counts as cancelled but has
    // nothing to report.
    const bool leftUnsaved = !lastWrite_.failed.empty() || !lastWrite_.notWritten.empty();
    switch (outcome) {
        case WriteOutcome::Written:
            SetMainStatus("Ready");
            break;
        case WriteOutcome::Cancelled:
            SetMainStatus(leftUnsaved ? "CW Memory write stopped" : "Ready");
            if (leftUnsaved) ReportStoppedWrite(lastWrite_);
            break;
        case WriteOutcome::TooLong:
            // Nothing was sent, so the main window gets back the status it had before this save.
            SetMainStatus(before);
            break;
        case WriteOutcome::Failed:
            platform::Beep();
            SetMainStatus("CW Memory write failed");
            ReportWriteFailure(lastWrite_);
            break;
    }
    m_fWriting = false;
    // Outside the main firmware nothing can be saved from this editor: it closes, as it does
    // once everything is written.
    if ((outcome == WriteOutcome::Written && !m_fErrorStop) ||
        lastWrite_.ending == CWMemoryStore::Ending::NotMain) {
        Close();
        return;
    }
    // Stopped, refused or not confirmed: the editor stays open with the texts for another try.
    m_fErrorStop = false;
    // Only the close box sets closeRequested_ during a save. The Cancel button sets just
    // m_fErrorStop, so after it the editor stays open.
    if (closeRequested_) Close();
}

// Checks every text before the first command, so one that is too long stops the whole save rather
// than leaving some memories written and others not.
CWMemoryEdit::WriteOutcome CWMemoryEdit::writeMemories() {
    // Refused before anything is sent: the editor stays as it was.
    for (int m = 0; m < kMemories; ++m) {
        if (EditorLink::CharCount(m_CWmemField[size_t(m)]) > CWMemoryStore::kMaxLength) {
            Report::Message("CW memories cannot exceed 250\ncharacters.  Please correct and try again.");
            DisplayStatus->SetText("Not saved");
            return WriteOutcome::TooLong;
        }
    }
    // Disables the fields before the texts are collected, so they cannot be changed during the
    // write.
    SetUIWaitCues(false);
    CWMemoryStore::Edits edits;
    int terminators = 0;
    for (int m = 0; m < kMemories; ++m) {
        // Unread memories go along marked as such, so that their empty texts are not taken for
        // edits.
        edits[size_t(m)] = {m_CWmemFieldOriginal[size_t(m)], m_CWmemField[size_t(m)],
                            m_fMemoryRead[size_t(m)]};
        if (m_fMemoryRead[size_t(m)]) ++terminators;
    }
    // One step for each counted change and one for each memory that was read: with 10 changes and
    // 8 memories read, the bar runs to 18. With nothing read and nothing changed the sum is 0,
    // which the next line raises to 1.
    const int maximum = CWMemoryStore::CountChanged(edits) + terminators;
    ProgressBar1->SetMaximum(std::max(maximum, 1));
    ProgressBar1->SetValue(0);
    int progress = 0;
    lastWrite_ = CWMemoryStore::Write(
        edits, [this] { return m_fErrorStop; },
        [this, &progress] {
            ProgressBar1->SetValue(++progress);
            ProgressBar1->Refresh();
        });
    // Fills the bar even when a stop or a failure ended the write before all the steps were
    // counted.
    ProgressBar1->SetValue(ProgressBar1->Maximum());
    // Comes before the switch because it sets the status to "Ready", which "Not saved" must then
    // replace.
    SetUIWaitCues(true);
    switch (lastWrite_.ending) {
        case CWMemoryStore::Ending::Cancelled:
            if (!lastWrite_.failed.empty() || !lastWrite_.notWritten.empty())
                DisplayStatus->SetText("Not saved");
            return WriteOutcome::Cancelled;
        case CWMemoryStore::Ending::NotMain:
        case CWMemoryStore::Ending::Silent:
            DisplayStatus->SetText("Not saved");
            return WriteOutcome::Failed;
        case CWMemoryStore::Ending::Finished:
            break;
    }
    // A write that ran to its end can still contain memories the radio did not confirm, so the
    // ending alone does not mean success.
    if (!lastWrite_.failed.empty()) {
        DisplayStatus->SetText("Not saved");
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}

void CWMemoryEdit::ReportWriteFailure(const CWMemoryStore::WriteResult& result) {
    std::string text = "CW Memory write failed";
    if (result.ending == CWMemoryStore::Ending::NotMain) {
        text += "\n\nThe Q7 is not running its main firmware, so nothing was written.\n\n";
        text += kOpenAgainInMainFirmware;
        Report::Message(text);
        // No hint to try again here, since saveAction closes the editor after this ending.
        return;
    }
    if (result.ending == CWMemoryStore::Ending::Silent) text += "\n\nThe Q7 stopped answering.";
    text += UnsavedMemories(result);
    // Left out when the close box was used, because the window and its texts are about to go.
    if (!closeRequested_) text += "\n\nYour texts are still in the editor; press Save to try again.";
    Report::Message(text);
}

// saveAction calls this only when something was left unsaved, so the list of memories is not
// empty.
void CWMemoryEdit::ReportStoppedWrite(const CWMemoryStore::WriteResult& result) {
    std::string text = "The save was stopped." + UnsavedMemories(result);
    if (!closeRequested_) text += "\n\nYour texts are still in the editor; press Save to write them.";
    Report::Message(text);
}

bool CWMemoryEdit::writeByte(int64_t bank, int64_t address, uint8_t value) {
    return CWMemoryStore::WriteByte(bank, address, value);
}

// Asks about unsaved changes first, even during a transfer, and then either stops the transfer or
// closes the window. Unread memories never count as changed.
void CWMemoryEdit::cancelAction() {
    bool changed = false;
    for (int m = 0; m < kMemories; ++m)
        if (m_fMemoryRead[size_t(m)] &&
            CWMemoryStore::Changed({m_CWmemFieldOriginal[size_t(m)], m_CWmemField[size_t(m)], true}))
            changed = true;
    if (!Window1::HasInstance()) return;
    if (changed) MessageChoice::Instance()->ShowModal();
    // The dialog is modal and handles events while it is up, so this window or the main window may
    // be gone when it returns.
    if (IsClosed() || !Window1::HasInstance()) return;
    Window1* main = Window1::Instance();
    // The answer comes back through the main window; 1 means stay in the editor. It is reset to 0
    // so that the next Cancel does not find an old answer.
    if (main->m_ChoicePressed == 1) {
        main->m_ChoicePressed = 0;
        return;
    }
    // The window must not close under a running transfer. After a stopped read ReadWhenShown
    // closes it; after a stopped save it stays open with the texts.
    if (TransferRunning()) {
        DisplayStatus->SetText("Cancelling...");
        m_fErrorStop = true;
        return;
    }
    Close();
}

void CWMemoryEdit::SaveButton_Action() { saveAction(); }
void CWMemoryEdit::CancelButton_Action() { cancelAction(); }

void CWMemoryEdit::HelpButton_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    engine->Run(engine->PageFile("EditCWMemories.htm"));
}

// Carries out the close that ReadWhenShown put off.
void CWMemoryEdit::AsyncTimer_Action() { Close(); }

void CWMemoryEdit::DisplayStatus_Open() {}

// Keeps the edited copy in step with the field; Save and Cancel work from this copy, while the
// original is left alone for comparison.
void CWMemoryEdit::CWmemfield_TextChange(int index) {
    m_CWmemField[size_t(index)] = CWmemfield[size_t(index)]->Text();
}

// ---- Text entry ----------------------------------------------------------------------------------

bool CWMemoryEdit::CWmemfield_KeyDown(int index, const std::string& key) {
    platform::TextField& field = *CWmemfield[size_t(index)];
    if (platform::ControlKeyDown()) return EditorFields::CommandKey(field, key, Morse::CleanseText);
    if (key.empty()) return false;
    // Half space and IM are let through here, whatever IsValidChar would say of them.
    if (key == "~" || key == "|") return false;
    // Without the unsigned cast, a byte such as 195 could become -61, fall under the control key
    // test below and be let in.
    const int code = static_cast<unsigned char>(key[0]);
    // Delete, 127, needs this line: it is not below 32 and would otherwise go on to the
    // IsValidChar test.
    if (code == 28 || code == 29 || code == 30 || code == 31 || code == 8 || code == 127) return false;
    if (code < 32) return false;  // Return, Tab, Escape and the other control keys
    if (code > 127) return true;  // no Morse code for anything beyond ASCII
    std::string tested(1, key[0]);
    // Only the tested copy is capitalised: "q", 113, is checked as "Q", 81, but the field receives
    // the "q".
    if (code >= 'a' && code <= 'z') tested = std::string(1, char(code - 32));  // typed as it is
    return !Morse::IsValidChar(tested);
}

// The menu gets the same filter as the keyboard shortcuts, so both ways of pasting treat the text
// alike.
bool CWMemoryEdit::CWmemfield_MouseDown(int index, int, int, bool contextual) {
    return EditorFields::ContextMenu(*CWmemfield[size_t(index)], contextual, Morse::CleanseText);
}
