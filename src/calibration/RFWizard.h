#pragma once
// The RF gain calibration wizard: a window of fourteen pages above a row of buttons, shown modally
// by the main window's "Calibrate RF Gain..." button. Its procedure (RFGainProcedure) does the
// radio work; the window walks the pages, runs the steps from its buttons and ends the wizard.
//
// The wizard holds the radio link (a RadioLink::Request without a handler) from its opening to
// its closing; every exchange of its own is polled under that request. Whichever way it ends
// (Finish, Cancel, Escape, the window system's close request, an error), it puts back the radio's
// settings before the window closes, and tells the user what it could not put back and that the
// radio is still in TX TEST when it switched TX TEST on.
#include <functional>
#include <memory>
#include <string>

#include "app/MenuBar1Items.h"
#include "calibration/RFGainProcedure.h"
#include "platform/Control.h"
#include "platform/Shapes.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "radio/RadioLink.h"

class QObject;

class RFWizard : public platform::Window, public MenuBar1Items {
public:
    // The open wizard, or a new one: its opening takes the link and runs the welcome capture.
    static RFWizard* Instance();
    static bool HasInstance();

    RFWizard();
    ~RFWizard() override;

    // The opening could not take the radio link (the user was told it is busy); the caller
    // closes the wizard with Dismiss without showing it.
    bool LinkRefused() const { return m_linkRefused; }
    void Dismiss();

    // Tests answer the low-level warning through this instead of the dialog (4 Ignore, 3 Retry,
    // 2 Abort); without it and without a display the answer is Abort, the default.
    static inline std::function<int(const std::string& text)> LevelQuestionHook;

    RFGainProcedure& Procedure() { return *proc_; }

    // ---- controls, in creation order ----
    platform::TabPanel* Wizardpanel = nullptr;
    platform::Rectangle* Rectangle1 = nullptr;
    platform::Oval* Bullet11 = nullptr;
    platform::Rectangle* Rectangle2 = nullptr;
    platform::Label* StaticText4 = nullptr;
    platform::Label* StaticText7 = nullptr;
    platform::Oval* Bullet111 = nullptr;
    platform::Label* StaticText5 = nullptr;
    platform::Canvas* Canvas2 = nullptr;
    platform::Oval* BulletsubRx = nullptr;
    platform::Label* sPerformSubCal = nullptr;
    platform::Label* StaticText9 = nullptr;
    platform::Label* ZEB6EnabledText = nullptr;
    platform::Label* LUM4EnabledText = nullptr;
    platform::Label* StaticText1 = nullptr;
    platform::Label* StaticText2 = nullptr;
    platform::Label* ROD9EnabledText = nullptr;
    platform::Label* StaticText6 = nullptr;
    platform::Canvas* Canvas1 = nullptr;
    platform::Label* StaticText42 = nullptr;
    platform::Rectangle* Line1 = nullptr;
    platform::Rectangle* Rectangle11 = nullptr;
    platform::Label* StaticText14 = nullptr;
    platform::Canvas* Canvas12 = nullptr;
    platform::Rectangle* Line3 = nullptr;
    platform::Label* ConnectText = nullptr;
    platform::Rectangle* Line5 = nullptr;
    platform::Rectangle* Line7 = nullptr;
    platform::Label* StaticText17 = nullptr;
    platform::Rectangle* Line6 = nullptr;
    platform::Rectangle* Rectangle4 = nullptr;
    platform::Label* StaticText23 = nullptr;
    platform::Canvas* Canvas4 = nullptr;
    platform::Label* MainCalText = nullptr;
    platform::PushButton* CalibrateMainButton = nullptr;
    platform::TextArea* RFCalibrateMainText = nullptr;
    platform::Label* ClickNextTextMain = nullptr;
    platform::Rectangle* Rectangle10 = nullptr;
    platform::Label* StaticText26 = nullptr;
    platform::Canvas* Canvas11 = nullptr;
    platform::Rectangle* Line8 = nullptr;
    platform::Label* StaticText37 = nullptr;
    platform::Label* StaticText39 = nullptr;
    platform::Rectangle* Rectangle7 = nullptr;
    platform::Label* StaticText29 = nullptr;
    platform::Canvas* Canvas8 = nullptr;
    platform::Rectangle* Line2 = nullptr;
    platform::Rectangle* Line4 = nullptr;
    platform::Rectangle* Rectangle3 = nullptr;
    platform::Label* StaticText8 = nullptr;
    platform::Canvas* Canvas3 = nullptr;
    platform::Label* StaticText43 = nullptr;
    platform::Label* StaticText44 = nullptr;
    platform::Rectangle* Line9 = nullptr;
    platform::Rectangle* Line10 = nullptr;
    platform::Rectangle* Line11 = nullptr;
    platform::Rectangle* Line12 = nullptr;
    platform::RadioButton* RFComputeButton = nullptr;
    platform::RadioButton* RFDefaultButton = nullptr;
    platform::Rectangle* Rectangle5 = nullptr;
    platform::Label* StaticText24 = nullptr;
    platform::Canvas* Canvas5 = nullptr;
    platform::Label* SubCalText = nullptr;
    platform::PushButton* CalibrateSubButton = nullptr;
    platform::TextArea* RFCalibrateSubText = nullptr;
    platform::Label* ClickNextTextSub = nullptr;
    platform::Label* StaticText46 = nullptr;
    platform::Rectangle* Rectangle12 = nullptr;
    platform::Label* StaticText27 = nullptr;
    platform::Canvas* Canvas13 = nullptr;
    platform::Label* StaticText47 = nullptr;
    platform::Label* StaticText48 = nullptr;
    platform::RadioButton* RFCurrentButton = nullptr;
    platform::Rectangle* Rectangle13 = nullptr;
    platform::Canvas* Canvas14 = nullptr;
    platform::Label* StaticText28 = nullptr;
    platform::Label* StaticText49 = nullptr;
    platform::Label* StaticText50 = nullptr;
    platform::Rectangle* Rectangle14 = nullptr;
    platform::Label* StaticText51 = nullptr;
    platform::Canvas* Canvas15 = nullptr;
    platform::Label* StaticText52 = nullptr;
    platform::PushButton* CalibrateHighMainButton = nullptr;
    platform::TextArea* RFCalibrateHighMainText = nullptr;
    platform::Label* ClickNextTextMain1 = nullptr;
    platform::Rectangle* Rectangle15 = nullptr;
    platform::Label* StaticText53 = nullptr;
    platform::Canvas* Canvas16 = nullptr;
    platform::Label* StaticText54 = nullptr;
    platform::Label* StaticText55 = nullptr;
    platform::Rectangle* Rectangle16 = nullptr;
    platform::Canvas* Canvas17 = nullptr;
    platform::Label* StaticText56 = nullptr;
    platform::Label* StaticText57 = nullptr;
    platform::Label* StaticText58 = nullptr;
    platform::Rectangle* Rectangle17 = nullptr;
    platform::Label* StaticText59 = nullptr;
    platform::Canvas* Canvas18 = nullptr;
    platform::Label* StaticText60 = nullptr;
    platform::PushButton* CalibrateHighSubButton = nullptr;
    platform::TextArea* RFCalibrateHighSubText = nullptr;
    platform::Label* ClickNextTextMain11 = nullptr;
    platform::Label* StaticText30 = nullptr;
    platform::PushButton* BackButton = nullptr;
    platform::PushButton* NextButton = nullptr;
    platform::PushButton* CancelButton = nullptr;
    platform::PushButton* HelpButton = nullptr;
    platform::Timer CloseTimer;
    platform::ProgressWheel* ProgressWheel1 = nullptr;
    platform::Label* advancedtext = nullptr;

    // ---- handlers ----
    void CalibrateMainButton_Action();
    void CalibrateHighMainButton_Action();
    void CalibrateSubButton_Action();
    void CalibrateHighSubButton_Action();
    void BackButton_Action();
    void NextButton_Action();
    void CancelButton_Action();
    void HelpButton_Action();
    void CloseTimer_Action();
    // The step logs' context menu (Copy, Cut, Delete) and Ctrl-A, Ctrl-C, Ctrl-X.
    bool StepLog_MouseDown(platform::TextArea& log, int x, int y, bool contextual);
    bool StepLog_KeyDown(platform::TextArea& log, const std::string& key, int qtKey);
    void Event_Open();
    void Event_Close();
    bool Event_KeyDown(const std::string& key, int qtKey);

    // The window system asked the wizard to close (the wizard has no close box): it ends as by
    // Cancel; during a step or a page move, once that has stopped.
    void WindowCloseRequest();

    // Adds a line to the running step's log (the main window's operating-system line comes here).
    void AppendText(const std::string& text);
    // The step log the procedure writes to now.
    platform::TextArea* StepLog(RFGainProcedure::LogArea area) const;

    // The generator page's text: it says the radio is in TX TEST only when the radio said so.
    static std::string GeneratorPageText(bool txTestKnown);
    static const char* kTxTestPlaced;
    static const char* kTxTestUnknown;

private:
    enum class Ending { Finish, Cancel, Error };

    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();

    void RunStep(platform::PushButton* button, platform::Label* hint, bool high, int receiver);
    // A page move that talks to the radio: Next, Back and Help wait while it runs; a Cancel or
    // a close request during it ends the wizard once it has stopped. False when the wizard ended.
    bool Move(const std::function<void()>& work);
    // Whether the sub receiver is fitted (asked of the radio when still undecided); false when
    // the wizard ended meanwhile.
    bool SubReceiverFitted(bool& fitted);
    // Ends a stopped step (the procedure's stop checkpoint): the window stays open.
    void FinalStateStopped(bool failure);
    // Puts the radio back, tells the user what needs telling, closes the window.
    void EndWizard(Ending ending);
    std::string EndingMessage(Ending ending, const RFGainProcedure::RestoreReport& report) const;
    int AskLevel(const std::string& text);
    void ShowTxTestState();
    void SetWaitCursor(bool wait);
    void setCalibrationText(const std::string& firstLine);

    std::unique_ptr<RFGainProcedure> proc_;
    RadioLink::Request m_request;
    bool m_linkRefused = false;
    bool m_stepRunning = false;
    bool m_moving = false;
    bool m_ending = false;
    bool m_endRequested = false;
    bool m_allowClose = false;
    QObject* closeFilter_ = nullptr;
};
