#pragma once
// Shared pieces of the EEPROM editor tests: the simulated radio with its editor memories, set
// to old (byte commands, 3.82) or new (block commands, 4.52) firmware.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SimConfigFeatures.h"
#include "SimEditors.h"
#include "radio/Morse.h"
#include "radio/RadioTestSupport.h"

namespace editortest {

constexpr double kByteFirmware = 382;
constexpr double kBlockFirmware = 452;

inline std::string PathName(const ::testing::TestParamInfo<double>& info) {
    return info.param < 383 ? "ByteCommands" : "BlockCommands";
}

// Counts the commands that start with the prefix (any case).
inline int CountOf(const std::vector<std::string>& commands, const std::string& prefix) {
    int n = 0;
    for (const std::string& c : commands)
        n += q7sim::Simulator::Upper(c).rfind(q7sim::Simulator::Upper(prefix), 0) == 0;
    return n;
}

// The simulated radio in main firmware of the given revision, with its factory memories.
class EditorSimTest : public radiotest::SimRadioTest {
protected:
    void SetUp() override {
        radiotest::SimRadioTest::SetUp();
        Morse::Init();
        q7sim::InstallEditorMemories(sim);
    }
    // A fresh case of a banner write: no faults, every banner address writable again, and the
    // radio's banner "NORVAIL Q7".
    void ResetBanner() {
        sim.ClearFaults();
        q7sim::RefuseBlockWrite(sim, 131, 224, 0);
        q7sim::RefuseByteWrite(sim, 131, 225, 0);
        q7sim::SetBanner(sim, "NORVAIL Q7");
    }
    void UseFirmware(double revision) {
        AssumeMain(revision);
        sim.SetRevision('M', int(revision));
    }
};

}  // namespace editortest

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/Control.h"
#include "platform/Time.h"
#include "ui/dialogs/DialogTestUtil.h"

namespace editortest {

// Steps run from inside whatever event loop runs (a modal editor's, a question's): each waits
// until its condition holds, then acts. A step's action may open a modal loop of its own; the
// next steps then run inside it.
class Script {
public:
    Script& Then(std::string what, std::function<bool()> when, std::function<void()> act = {}) {
        steps_.push_back({std::move(what), std::move(when), std::move(act)});
        return *this;
    }

    // Starts the steps, runs `start` (which may block in a modal loop), then lets events run until
    // every step has acted. Returns "" when all acted, else the step that never came.
    std::string Run(const std::function<void()>& start, int boundMs = 60000) {
        QTimer timer;
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start();
        QElapsedTimer clock;
        clock.start();
        if (start) start();
        // Until every step has acted (the last one's action is queued after its turn).
        while ((next_ < steps_.size() || acting_) && clock.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        timer.stop();
        // A step's own modal loop may still be running when the start returned.
        return next_ < steps_.size() ? steps_[next_].what : std::string();
    }

private:
    struct Step {
        std::string what;
        std::function<bool()> when;
        std::function<void()> act;
    };
    void Tick() {
        if (acting_ || next_ >= steps_.size()) return;
        Step& step = steps_[next_];
        if (!step.when()) return;
        ++next_;
        // From the event loop rather than inside the timer's own turn, which Qt does not give
        // again until it returns: an action that blocks lets the next steps run inside it.
        acting_ = true;
        QTimer::singleShot(0, &context_, [this, act = step.act] {
            acting_ = false;
            if (act) act();
        });
    }
    bool acting_ = false;
    std::vector<Step> steps_;
    size_t next_ = 0;
    QObject context_;  // a queued action goes with the script
};

inline QLineEdit* LineEdit(platform::TextField* field) { return qobject_cast<QLineEdit*>(field->widget()); }

// The control the Tab key moves to from this one: the next in the focus chain that takes focus.
inline QWidget* NextTabStop(platform::Control* control) {
    QWidget* from = control->widget();
    QWidget* next = from->nextInFocusChain();
    while (next && next != from && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
}

// A key typed into a field as the keyboard sends it (with Ctrl held when asked).
inline void Type(platform::TextField* field, int key, const QString& text, bool ctrl = false) {
    QWidget* target = field->widget();
    if (ctrl) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QCoreApplication::sendEvent(target, &down);
    }
    const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, mods, ctrl ? QString() : text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, ctrl ? QString() : text);
    QCoreApplication::sendEvent(target, &release);
    if (ctrl) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &up);
    }
}

inline void TypeText(platform::TextField* field, const std::string& text) {
    for (QChar c : QString::fromStdString(text)) Type(field, 0, QString(c));
}

// True when the field takes a typed character that makes its text `length` long (it holds
// `length` - 1 characters before). The field is left empty.
inline bool TakesTyped(platform::TextField* field, int length) {
    field->SetText(std::string(size_t(length - 1), 'E'));
    field->SetSelStart(length - 1);
    Type(field, 0, "E");
    const bool took = int(field->Text().size()) == length;
    field->SetText("");
    return took;
}

// The most characters the user can type into the field (checked up to 600; 600 for no limit).
inline int TypingLimit(platform::TextField* field) {
    for (int n : {7, 8, 119, 120, 121, 250, 251, 600})
        if (!TakesTyped(field, n)) return n - 1;
    return 600;
}

// What a contextual menu offered; a separator shows as "-".
using MenuSeen = testutil::MenuSeen;

// A secondary-button click in a field; while its menu is open, records it and chooses the item
// `choose` (-1 dismisses it).
inline MenuSeen ContextClick(platform::TextField* field, int choose) {
    return testutil::ContextClick(field, choose, testutil::Separators::AsDash);
}

}  // namespace editortest
