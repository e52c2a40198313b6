#pragma once
// Runs of the program for the start-up and shutdown tests: the real main window opening and
// closing, with the state a new process would start from, the licence answered by a timer and
// the plain message boxes recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/MainWindowSetup.h"
#include "app/App.h"
#include "app/EasyPrefs.h"
#include "app/Globals.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "radio/RadioLink.h"
#include "terminal/Terminal.h"
#include "ui/dialogs/LicenseAgreement.h"
#include "ui/mainwindow/Window1.h"

namespace startup_test {

inline std::string SourceHelpFolder() { return testsupport::SourceHelpFolderPath(); }

inline QString PrefsPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)).filePath("Q7ZovuPrefs");
}

inline std::string ReadPrefsFile() {
    QFile f(PrefsPath());
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

inline void WritePrefsFile(const std::string& bytes) {
    QDir().mkpath(QFileInfo(PrefsPath()).absolutePath());
    QFile f(PrefsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A preferences file that skips the licence, with extra lines after it.
inline void WriteAcceptedPrefs(const std::string& more = {}) { WritePrefsFile("First\n1\n" + more); }

// The state a new process starts from.
inline void ResetProcessState() {
    // A program starts with its port closed at the design speed, whatever a run before it in
    // this process left.
    RadioLink::Port().Close();
    RadioLink::Port().SetBaud(38400);
    EasyPrefs::prefFile.clear();
    EasyPrefs::prefNames.assign(1, std::string());
    EasyPrefs::prefItems.assign(1, std::string());
    Globals::m_FolderPath.clear();
    Globals::m_ConfigFolderPath.clear();
    Globals::m_TxGainFolderPath.clear();
    Globals::m_Verbose = Globals::m_TraceMode = Globals::m_AdvancedMode = false;
    Globals::m_TabPanel = 0;
    Globals::m_ANT = 0;
    Globals::mstartup = false;
    Globals::m_FirmwareStatus.clear();
    Globals::m_dwMcuRevision = 0;
    Globals::m_TxCalActive = Globals::m_bTxCalActive = Globals::m_RFGainCalActive = false;
    Terminal::m_dwIdleTimeout = 3000;
    Terminal::m_termStyle.clear();
    Terminal::m_TBdata.clear();
    Terminal::m_strOutput.clear();
    Globals::appHelpFolder = SourceHelpFolder();
}

// Lets deferred deletions and queued events run.
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::DoEvents(0);
    }
}

// One run of the program: the application object, the main window's opening, and its closing.
class ProgramRun {
public:
    enum class Licence { NotExpected, Accept, Decline, Quit };

    ProgramRun() {
        ResetProcessState();
        platform::SetMsgBoxHook([this](const std::string& text) { messages.push_back(text); });
    }
    ~ProgramRun() {
        if (Window1::HasInstance()) Window1::Instance()->Close();
        Settle();
        platform::SetMsgBoxHook(nullptr);
    }

    // Opens the main window (the start-up), answering the licence agreement if it comes.
    Window1* Start(Licence answer = Licence::NotExpected) {
        app_ = std::make_unique<App>();
        licenceShown = false;
        auto* timer = new QTimer();
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [this, answer, timer] {
            if (!LicenseAgreement::HasInstance() || !LicenseAgreement::Instance()->IsModal()) return;
            licenceShown = true;
            timer->stop();
            LicenseAgreement* l = LicenseAgreement::Instance();
            if (answer == Licence::Quit)
                app_->Quit();
            else if (answer == Licence::Decline)
                l->NoButton->Push();
            else
                l->YesButton->Push();  // also when not expected, so the run does not hang
        });
        timer->start();
        window = Window1::Instance();
        timer->stop();
        delete timer;
        Settle();
        return Window1::HasInstance() ? window : nullptr;
    }

    // Closes the main window as the user's quit does.
    void Quit() {
        if (app_) app_->Quit();
        Settle();
    }

    App* app() const { return app_.get(); }

    Window1* window = nullptr;
    bool licenceShown = false;
    std::vector<std::string> messages;

private:
    std::unique_ptr<App> app_;
};

// Activity log lines without their time stamps.
inline std::vector<std::string> LogLines(Window1* w) {
    std::vector<std::string> out;
    const std::string text = w->StatusField->Text();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.size() > 9 && line[2] == ':' && line[5] == ':') line = line.substr(9);
        if (!line.empty()) out.push_back(line);
        start = end + 1;
    }
    return out;
}

}  // namespace startup_test
