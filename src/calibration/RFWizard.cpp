// The RF gain wizard's behaviour: opening and closing, the page navigation, the four Calibrate
// steps, how the wizard ends, the low-level warning and the step logs' keys.
#include "calibration/RFWizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "app/Globals.h"
#include "app/UniHelpGlobals.h"
#include "platform/ContextMenu.h"
#include "platform/HelpEngine.h"
#include "platform/Services.h"
#include "radio/Report.h"
#include "ui/dialogs/EditKeys.h"
#include "ui/mainwindow/Window1.h"

// GeneratorPageText picks this sentence when the procedure holds a TX TEST reading, whatever that
// reading is, and kTxTestUnknown when it holds none.
const char* RFWizard::kTxTestPlaced =
    "Your Q7 has been placed into TX TEST to protect the signal generator from accidental transmission.";
const char* RFWizard::kTxTestUnknown =
    "The Q7 did not confirm that it is in TX TEST. Make sure it is in TX TEST to protect the signal "
    "generator from "
    "accidental transmission.";

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr const char* kDoNotChange = "Do not change Q7 controls during calibration!";

// The window system's close request reaches the wizard, which has no close box, through this:
// the wizard ends as by Cancel. Its own closing passes.
class CloseRequestFilter : public QObject {
public:
    // allow points at the wizard's own m_allowClose rather than copying it, so a change made there
    // just before closing counts for the very next close event.
    CloseRequestFilter(QObject* parent, RFWizard* wizard, const bool* allow)
        : QObject(parent), wizard_(wizard), allow_(allow) {}

protected:
    // Returning true keeps the event from the widget, and ignore() tells Qt that the close was not
    // accepted. Returning false lets the event go on as if there were no filter.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Close || *allow_) return false;
        e->ignore();
        wizard_->WindowCloseRequest();
        return true;
    }

private:
    RFWizard* wizard_;
    const bool* allow_;
};

}  // namespace

RFWizard* RFWizard::Instance() { return platform::SingleInstance<RFWizard>::Get(); }

bool RFWizard::HasInstance() { return platform::SingleInstance<RFWizard>::Has(); }

// The callbacks given to the procedure look up controls when they run, not when they are bound, so
// the procedure can be created before CreateControls. The event filter goes in last, once there is
// a widget and the handlers are set.
RFWizard::RFWizard() {
    RFGainProcedure::View view;
    view.appendLog = [this](RFGainProcedure::LogArea area, const std::string& line) {
        platform::TextArea* log = StepLog(area);
        // A log pointer is null until the controls exist, and StepLog also returns null for an
        // area it does not know. Such a line is dropped.
        if (!log) return;
        log->AppendText(line + "\n");
        log->ScrollToEnd();
    };
    view.versionLine = [] { return Window1::VersionLine(); };
    view.osVersionLine = [] {
        if (Window1::HasInstance()) Window1::Instance()->GetOSVersion();
    };
    view.askLevel = [this](const std::string& text) { return AskLevel(text); };
    proc_ = std::make_unique<RFGainProcedure>(std::move(view));

    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    CloseEvent = [this] { Event_Close(); };
    KeyDown = [this](const std::string& key, int qtKey) { return Event_KeyDown(key, qtKey); };
    // Returning true holds the window open while WindowCloseRequest arranges the ending. Once
    // m_allowClose is set the close goes through, which is how EndWizard and Dismiss get past this
    // check.
    CancelClose = [this] {
        if (m_allowClose) return false;
        WindowCloseRequest();
        return true;
    };
    // The widget is the filter's QObject parent, so Qt deletes the filter with the widget and the
    // wizard must not delete it.
    closeFilter_ = new CloseRequestFilter(widget(), this, &m_allowClose);
    widget()->installEventFilter(closeFilter_);
}

RFWizard::~RFWizard() {
    // The filter points into this object. It is detached before the members are gone, so that a
    // late close event cannot read m_allowClose after its lifetime.
    if (widget() && closeFilter_) widget()->removeEventFilter(closeFilter_);
}

// There is one log for each pairing of receiver and level. A new LogArea value needs a case here,
// or its lines are discarded by the appendLog callback.
platform::TextArea* RFWizard::StepLog(RFGainProcedure::LogArea area) const {
    switch (area) {
        case RFGainProcedure::LogArea::MainLow:
            return RFCalibrateMainText;
        case RFGainProcedure::LogArea::MainHigh:
            return RFCalibrateHighMainText;
        case RFGainProcedure::LogArea::SubLow:
            return RFCalibrateSubText;
        case RFGainProcedure::LogArea::SubHigh:
            return RFCalibrateHighSubText;
    }
    return nullptr;
}

// The text goes through the procedure because the wizard does not track which of the four logs is
// current.
void RFWizard::AppendText(const std::string& text) { proc_->AppendText(text); }

// ---- opening and closing ---------------------------------------------------------------------

void RFWizard::Event_Open() {
    // The wizard opens offset from the main window: with that at left 100, top 100, it is placed
    // at 160, 190.
    if (Window1::HasInstance()) {
        Window1* main = Window1::Instance();
        SetLeft(main->Left() + 60);
        SetTop(main->Top() + 90);
    }
    // Nothing else may talk to the radio while the wizard is open.
    if (!m_request.Begin(RadioLink::WhenBusy::Tell)) {
        // Returning here leaves the global calibration flag unset and the radio untouched by the
        // procedure. Event_Close reads m_linkRefused to know that the flag is not its own to
        // clear.
        m_linkRefused = true;
        return;
    }
    Globals::m_RFGainCalActive = true;
    proc_->Open();
    proc_->BeginWelcome();
    // 1 means the sub receiver is fitted, so its line and bullet on the welcome page turn black.
    // With any other value, including 204 for undecided, they keep the colour they were created
    // with.
    if (proc_->m_bHIB2Option == 1) {
        sPerformSubCal->SetTextColor(kBlack);
        BulletsubRx->SetFillColor(kBlack);
    }
    // These are enabled only after the welcome exchange has returned, so the user cannot leave the
    // first page while it runs. Back is left alone, since no page comes before this one.
    CancelButton->SetEnabled(true);
    NextButton->SetEnabled(true);
    HelpButton->SetEnabled(true);
}

void RFWizard::Event_Close() {
    // A wizard that was refused the link did not set this flag, and clearing it could cut off
    // whoever did.
    if (!m_linkRefused) Globals::m_RFGainCalActive = false;
    if (Window1::HasInstance() && Window1::Instance()->TabPanel1)
        Window1::Instance()->TabPanel1->SetEnabled(true);
    m_request.End();
}

void RFWizard::Dismiss() {
    // This must come before Close, because CancelClose and the event filter both refuse a close
    // while it is false. Nothing is restored on this path, so it suits only a wizard that has
    // changed nothing on the radio.
    m_allowClose = true;
    Close();
}

bool RFWizard::Event_KeyDown(const std::string&, int) { return false; }

void RFWizard::CloseTimer_Action() { EndWizard(Ending::Cancel); }

// A request during a step or a page move is only recorded, and RunStep or Move ends the wizard
// when its work returns. When idle, the wizard ends from the event loop. Repeated requests after
// the ending has begun do nothing.
void RFWizard::WindowCloseRequest() {
    if (m_ending || IsClosed()) return;
    if (m_stepRunning) {
        // The step stops at its next checkpoint; the wizard then ends.
        proc_->m_fCancelRequested = true;
        // This is what sets a close request apart from the Cancel button during a step: Cancel
        // stops the step and keeps the window, while this flag makes RunStep go on to EndWizard.
        m_endRequested = true;
        return;
    }
    if (m_moving) {
        m_endRequested = true;
        proc_->m_fEndRequested = true;
        return;
    }
    m_endRequested = true;
    // The zero delay lets the close event finish before EndWizard restores the radio and closes
    // the window. The state is checked again because another ending may have come first, and with
    // the widget as context Qt drops the call if the widget is destroyed.
    QTimer::singleShot(0, widget(), [this] {
        if (!m_ending && !IsClosed()) EndWizard(Ending::Cancel);
    });
}

// ---- page navigation -------------------------------------------------------------------------

void RFWizard::setCalibrationText(const std::string& firstLine) {
    const std::string text = firstLine + "\n" + kDoNotChange;
    // The main and sub calibration pages share one text, so whichever the route reaches first
    // already fits the chosen source.
    MainCalText->SetText(text);
    SubCalText->SetText(text);
}

std::string RFWizard::GeneratorPageText(bool txTestKnown) {
    return std::string(txTestKnown ? kTxTestPlaced : kTxTestUnknown) +
           "\n\nConnect a calibrated source such as an Norvail YB1, YB2, YB3 or other signal generator set "
           "to -73 "
           "dBm (50 microvolts) to your Q7's ANT1 connector";
}

void RFWizard::ShowTxTestState() { StaticText9->SetText(GeneratorPageText(proc_->m_txTest.has_value())); }

// The result says whether the wizard is still alive, and the answer itself comes back in fitted. A
// caller that gets false must return at once without using fitted.
bool RFWizard::SubReceiverFitted(bool& fitted) {
    // Undecided only when the welcome could not read it: the radio is asked again, as a move.
    if (proc_->m_bHIB2Option == 204 && !Move([this] { proc_->IsHIB2Enabled(); })) return false;
    fitted = proc_->IsHIB2Enabled();
    return true;
}

bool RFWizard::Move(const std::function<void()>& work) {
    m_moving = true;
    // Back's state is read before it is disabled, so a move begun where Back was off does not turn
    // it on. Next and Help are simply enabled again afterwards. Cancel stays enabled throughout so
    // that the user can interrupt.
    const bool back = BackButton->Enabled();
    NextButton->SetEnabled(false);
    BackButton->SetEnabled(false);
    HelpButton->SetEnabled(false);
    SetWaitCursor(true);
    work();
    SetWaitCursor(false);
    m_moving = false;
    // The stop request is cleared before EndWizard, so it is not still set when the restore begins
    // its own exchanges.
    proc_->m_fEndRequested = false;
    if (m_endRequested) {
        EndWizard(Ending::Cancel);
        return false;
    }
    NextButton->SetEnabled(true);
    BackButton->SetEnabled(back);
    HelpButton->SetEnabled(true);
    return true;
}

// Each case sets how many pages to advance. With source 0 (compute) and a sub receiver the pages
// run 1 to 13 in turn; without one, page 7 jumps 6 to 13. With source 1 (factory default) the
// route is 1, 4, 7, 10, 13, or 1, 4, 13 without a sub receiver. A return inside the switch leaves
// the page unchanged.
void RFWizard::NextButton_Action() {
    const int page = Wizardpanel->Value();
    if (page == 13) {
        EndWizard(Ending::Finish);
        return;
    }
    // On page 1 this is still the source from before the choice made below, so that case goes by
    // the radio buttons instead.
    const int64_t source = proc_->m_iCalibrationSource;
    bool option = false;
    // Only the routes out of pages 4 and 7 depend on the sub receiver, so the radio is not asked
    // on other pages. It may end the wizard, hence the return.
    if ((page == 4 || page == 7) && !SubReceiverFitted(option)) return;
    int step = 1;
    switch (page) {
        case 1:
            proc_->SetReceiver(0);
            if (RFComputeButton->Value()) {
                proc_->m_iCalibrationSource = 0;
                setCalibrationText("Click \"Calibrate\" to begin RF Gain calibration");
                if (!Move([this] { proc_->BeginKnobs(); })) return;
                // This follows the move so that the page text reflects what is known of TX TEST
                // after the exchange.
                ShowTxTestState();
            } else if (RFDefaultButton->Value()) {
                proc_->m_iCalibrationSource = 1;
                setCalibrationText("Click \"Calibrate\" to store factory default data");
                step = 3;
            }
            break;
        case 2:
        case 8: {
            // Factory data needs no signal, so page 8 prepares the receiver only when the table is
            // to be computed.
            if (page == 8 && source != 0) break;
            // The receiver of the pages that follow, whatever the way here selected.
            const int receiver = page == 2 ? 0 : 1;
            if (!Move([this, receiver] {
                    proc_->SetReceiver(receiver);
                    // Passing false asks for the preparation alone; RunStep passes true to run the
                    // whole calibration.
                    proc_->BeginCommon(false);
                }))
                return;
            // A failed preparation is reported but does not hold the user back: the page still
            // advances after the message.
            if (!proc_->m_setupProblem.empty())
                Report::Message("The Q7 did not confirm its " + proc_->m_setupProblem + ", so the " +
                                (receiver == 0 ? "main" : "sub") +
                                " receiver could not be prepared for the calibration. Check the Q7 and its "
                                "connection: the calibration measures nothing until the Q7 answers.");
            break;
        }
        case 4:
            if (source == 0) {
                if (option) proc_->SetReceiver(1);
            } else {
                if (option) proc_->SetReceiver(1);
                step = option ? 3 : 9;
            }
            break;
        case 5:
            // The high-level step builds on the low-level one, so its button is unlocked here only
            // if the main receiver's low-level calibration has completed.
            if (proc_->m_rgfLowLevelCalibrationComplete[0]) CalibrateHighMainButton->SetEnabled(true);
            break;
        case 7:
            if (source == 0) {
                if (option) {
                    proc_->SetReceiver(1);
                    if (!Move([this] { proc_->BeginKnobs(); })) return;
                } else {
                    step = 6;
                }
            } else {
                step = option ? 3 : 1;
            }
            break;
        case 10:
            if (source != 0) step = 3;
            break;
        case 11:
            if (proc_->m_rgfLowLevelCalibrationComplete[1]) CalibrateHighSubButton->SetEnabled(true);
            break;
        default:
            break;
    }
    // For example, factory data without a sub receiver leaves page 4 with step 9, giving 13, where
    // Next becomes Finish.
    const int next = Wizardpanel->Value() + step;
    Wizardpanel->SetValue(next);
    if (next == 13) NextButton->SetCaption("Finish");
    BackButton->SetEnabled(next > 0);
}

// Back undoes the jumps of NextButton_Action, so a changed step there needs its counterpart here.
// From page 13 it goes back 1 or 6 pages for source 0 (to 12 or 7) and 3 or 9 for source 1 (to 10
// or 4), the larger step being for a radio without a sub receiver.
void RFWizard::BackButton_Action() {
    const int page = Wizardpanel->Value();
    const int64_t source = proc_->m_iCalibrationSource;
    int step = 1;
    switch (page) {
        case 13: {
            NextButton->SetCaption("Next >");
            bool option = false;
            if (!SubReceiverFitted(option)) return;
            if (source == 0)
                step = option ? 1 : 6;
            else
                step = option ? 3 : 9;
            break;
        }
        case 10:
            step = source == 0 ? 1 : 3;
            break;
        case 7:
            // Page 7 goes back to 4 with either source, passing over 5 and 6, and the pages from
            // there on concern the main receiver again.
            proc_->SetReceiver(0);
            step = 3;
            break;
        case 4:
            if (source == 0) {
                // With source 0 the way back leads to page 3, so the knobs exchange is run again
                // and the generator text is refreshed. With source 1 it leads straight to page 1.
                if (!Move([this] { proc_->BeginKnobs(); })) return;
                ShowTxTestState();
            } else {
                step = 3;
            }
            break;
        case 1:
            BackButton->SetEnabled(false);
            break;
        default:
            break;
    }
    Wizardpanel->SetValue(Wizardpanel->Value() - step);
}

// What Cancel does depends on the moment: during a step it stops the step and leaves the wizard
// open, during a page move it ends the wizard once the move returns, and otherwise it ends the
// wizard at once.
void RFWizard::CancelButton_Action() {
    proc_->m_fCancelRequested = false;
    if (m_stepRunning || proc_->m_fCalibrating) {
        // The step notices it at its next checkpoint and ends itself.
        proc_->m_fCancelRequested = true;
        return;
    }
    if (m_moving) {
        m_endRequested = true;
        proc_->m_fEndRequested = true;
        return;
    }
    EndWizard(Ending::Cancel);
}

void RFWizard::HelpButton_Action() {
    platform::HelpEngine* engine = UniHelpGlobals::Engine();
    if (engine) engine->Run(engine->PageFile("RFGainCal.htm"));
}

// ---- Calibrate steps -------------------------------------------------------------------------

void RFWizard::CalibrateMainButton_Action() { RunStep(CalibrateMainButton, ClickNextTextMain, false, 0); }
// The last two arguments are the level (true for high) and the receiver (0 main, 1 sub).
void RFWizard::CalibrateHighMainButton_Action() {
    RunStep(CalibrateHighMainButton, ClickNextTextMain1, true, 0);
}
void RFWizard::CalibrateSubButton_Action() { RunStep(CalibrateSubButton, ClickNextTextSub, false, 1); }
void RFWizard::CalibrateHighSubButton_Action() {
    RunStep(CalibrateHighSubButton, ClickNextTextMain11, true, 1);
}

// BeginCommon returns only when the step is over, but Cancel and close requests can arrive while
// it works. The running flags are therefore set before the call and cleared right after it, before
// the result is handled.
void RFWizard::RunStep(platform::PushButton* button, platform::Label* hint, bool high, int receiver) {
    NextButton->SetEnabled(false);
    BackButton->SetEnabled(false);
    HelpButton->SetEnabled(false);
    hint->SetVisible(false);
    ProgressWheel1->SetVisible(true);
    SetWaitCursor(true);
    button->SetEnabled(false);
    m_stepRunning = true;
    // A stop of an earlier step has been dealt with; this one starts clean.
    proc_->m_fCancelRequested = false;
    proc_->m_failError = false;
    proc_->m_calibrateHigh = high;
    proc_->m_fCalibrating = true;
    proc_->SetReceiver(receiver);
    const RFGainProcedure::StepEnd end = proc_->BeginCommon(true);
    proc_->m_fCalibrating = false;
    // The high-level mode is dropped so that it does not carry over into the preparation done by a
    // later page move.
    if (high) proc_->m_calibrateHigh = false;
    m_stepRunning = false;

    switch (end) {
        case RFGainProcedure::StepEnd::Ready:
        case RFGainProcedure::StepEnd::Aborted:
            NextButton->SetEnabled(true);
            BackButton->SetEnabled(true);
            HelpButton->SetEnabled(true);
            ProgressWheel1->SetVisible(false);
            SetWaitCursor(false);
            button->SetEnabled(true);
            hint->SetVisible(true);
            // The receiver's high-level step measures on the table just stored.
            if (end == RFGainProcedure::StepEnd::Ready && proc_->m_tableWritten)
                (receiver == 0 ? CalibrateHighMainButton : CalibrateHighSubButton)->SetEnabled(true);
            // The step may reach its end before it notices a close request, so the request is
            // honoured here as well.
            if (m_endRequested) EndWizard(Ending::Cancel);
            break;
        case RFGainProcedure::StepEnd::Stopped:
            // After a close request the message about a cancelled operation is skipped and the
            // wizard goes straight to its ending.
            if (m_endRequested) {
                ProgressWheel1->SetVisible(false);
                SetWaitCursor(false);
                EndWizard(Ending::Cancel);
            } else {
                FinalStateStopped(proc_->m_failError);
            }
            break;
        case RFGainProcedure::StepEnd::WriteFailed: {
            ProgressWheel1->SetVisible(false);
            SetWaitCursor(false);
            std::string text = "RF Gain Calibration Error!\n";
            // The code line appears only when there is a code to show; 0 means none was recorded.
            if (proc_->m_dwErrorCode != 0) text += "ERROR " + std::to_string(proc_->m_dwErrorCode) + "\n";
            text += "The RF gain table was not written to the Q7's EEPROM.";
            Report::Message(text);
            EndWizard(Ending::Error);
            break;
        }
        case RFGainProcedure::StepEnd::SetupOnly:
            break;
    }
}

void RFWizard::FinalStateStopped(bool failure) {
    ProgressWheel1->SetVisible(false);
    SetWaitCursor(false);
    // A failure's text is already in the step log.
    if (failure) return;
    std::string text = "The operation was canceled by the user.";
    // Stopping does not undo a write, so the user is told when the radio already holds the new
    // table.
    if (proc_->m_tableWritten) text += "\nThe new RF gain table had already been written to the Q7's EEPROM.";
    Report::Message(text);
}

// ---- endings -----------------------------------------------------------------------------------

void RFWizard::EndWizard(Ending ending) {
    // The restore and the message below can let further clicks and close requests in. This guard
    // makes the first ending the only one.
    if (m_ending || IsClosed()) return;
    m_ending = true;
    CancelButton->SetEnabled(false);
    NextButton->SetEnabled(false);
    BackButton->SetEnabled(false);
    HelpButton->SetEnabled(false);
    ProgressWheel1->SetVisible(true);
    advancedtext->SetText("Restoring Q7...");
    advancedtext->SetVisible(true);
    SetWaitCursor(true);
    // The restore must come before Close, because Event_Close gives up the radio link that it
    // needs.
    const RFGainProcedure::RestoreReport report = proc_->BeginRestore();
    SetWaitCursor(false);
    const std::string message = EndingMessage(ending, report);
    if (!message.empty()) Report::Message(message);
    // Without this the close would be refused: CancelClose would pass it to WindowCloseRequest,
    // which does nothing once m_ending is set.
    m_allowClose = true;
    Close();
    // After Close only the parameter and the main window are used, not the wizard's own members.
    if (ending == Ending::Finish && Window1::HasInstance() && Window1::Instance()->CalibrateRFButton)
        Window1::Instance()->CalibrateRFButton->SetEnabled(true);
}

// An empty result means there is nothing to tell, and EndWizard then shows no message. Otherwise
// each finding is a paragraph of its own, with a blank line between them.
std::string RFWizard::EndingMessage(Ending ending, const RFGainProcedure::RestoreReport& report) const {
    auto list = [](const std::vector<std::string>& items) {
        std::string text;
        // Items are joined with commas and no trailing one: two items A and B give "A, B".
        for (size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + items[i];
        return text;
    };
    std::string text;
    auto paragraph = [&text](const std::string& p) { text += (text.empty() ? "" : "\n\n") + p; };
    if (!report.notPutBack.empty())
        paragraph("These settings of the Q7 could not be put back as they were: " + list(report.notPutBack) +
                  ". Please set them on the radio.");
    // These are kept apart from the settings above because the radio gave no answer: they may be
    // right already, so the user is asked to check them, not set them.
    if (!report.unconfirmed.empty())
        paragraph("The Q7 did not answer, so these settings may not have been put back: " +
                  list(report.unconfirmed) + ". Please check them on the radio.");
    // The last page says it at Finish.
    if (report.txTestOn && ending != Ending::Finish)
        paragraph(
            "The Q7 is still in TX TEST. Switch it back to NORM once the signal source is disconnected.");
    return text;
}

// ---- the low-level warning, cursor, step logs --------------------------------------------------

int RFWizard::AskLevel(const std::string& text) {
    if (LevelQuestionHook) return LevelQuestionHook(text);
    // With the offscreen platform nobody can click a button and exec would wait forever, so the
    // answer is Abort.
    if (QGuiApplication::platformName() == "offscreen") return 2;
    const platform::ModalBoxScope up;
    QMessageBox box(QMessageBox::Warning, "RF Gain Calibration", QString::fromStdString(text),
                    QMessageBox::NoButton, widget());
    box.setWindowModality(Qt::WindowModal);
    QPushButton* ignore = box.addButton("Ignore", QMessageBox::AcceptRole);
    QPushButton* retry = box.addButton("Retry", QMessageBox::RejectRole);
    QPushButton* abort = box.addButton("Abort", QMessageBox::DestructiveRole);
    // Enter chooses Abort while Escape chooses Retry, so dismissing the box does not stop the
    // calibration.
    box.setDefaultButton(abort);
    box.setEscapeButton(retry);
    box.exec();
    if (box.clickedButton() == ignore) return 4;
    if (box.clickedButton() == retry) return 3;
    if (box.clickedButton() == abort) return 2;
    // Reached only if the box closed without any of the three buttons being recorded as clicked.
    return 0;
}

void RFWizard::SetWaitCursor(bool wait) {
    if (!widget()) return;
    if (wait)
        widget()->setCursor(Qt::WaitCursor);
    else
        widget()->unsetCursor();
}

bool RFWizard::StepLog_MouseDown(platform::TextArea& log, int, int, bool contextual) {
    // Replacing the selection with empty text is how the menu removes it from the log.
    return dialogs::ReadOnlyLogMouseDown(log, contextual, [&log] { log.SetSelText(""); });
}

bool RFWizard::StepLog_KeyDown(platform::TextArea& log, const std::string& key, int qtKey) {
    const char letter = dialogs::CommandEditLetter(key, qtKey);
    if (letter == 0) return false;
    // Ctrl-A selects the whole log even when nothing is selected yet.
    if (letter == 'a') log.SelectAll();
    // With nothing selected, copy and cut leave the clipboard alone, yet the key still counts as
    // handled.
    if (log.SelLength() > 0) {
        if (letter == 'c') {
            log.Copy();
        } else if (letter == 'x') {
            // The copy comes first, since the next line removes the selected text.
            log.Copy();
            log.SetSelText("");
        }
    }
    // Handled here, so the text area's own shortcut does not act a second time.
    return true;
}
