#pragma once
// The transmit gain calibration wizard: the part of its state and operations that the main
// window's serial data routing and operating-system line reach.
#include <cstdint>
#include <string>

#include "app/Globals.h"
#include "platform/Window.h"
#include "radio/RadioLink.h"

class WizardWindow1 : public platform::Window {
public:
    static WizardWindow1* Instance();  // created on first use
    static bool HasInstance();

    WizardWindow1();

    Globals::State1 m_stateCurrent = 0;  // the step machine's current step
    bool m_fRequestInProgress = false;   // a calibration run is in progress (SetRequestInProgress)
    std::string m_strPendingResponses;   // received during a run, not yet cut into replies
    std::string m_strCurrentResponse;    // the reply the step machine looks at
    double m_totalmicroseconds = 0;      // microsecond clock at the last trace line
    bool m_debugmode = false;

    // A run begins or ends: while it runs the radio's replies come to the wizard; between runs
    // they go to whoever else listens (the command tester, the terminal).
    void SetRequestInProgress(bool inProgress);
    // In debug mode appends the line to the running calibration's log; then notes the time.
    void AppendTrace(const std::string& text);
    // True when the text begins with the prefix, without regard to case.
    static bool StartsWith(const std::string& text, const std::string& prefix);
    // The step machine: looks at m_strCurrentResponse as the reply to the last command.
    void Action();
    // Appends a line to the running calibration type's log area.
    void AppendText(const std::string& text);

private:
    // While a run is in progress, the radio's replies come here.
    RadioLink::Listener m_replies;
    void TakeReplies(platform::Serial& port);
};
