#pragma once
// The crystal filter window against the simulated radio: opened as the Configuration tab's button
// opens it, with a test script run inside its modal loop, and helpers to act while the radio
// keeps a reply back.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SimFilters.h"
#include "filters/FilterConfig.h"
#include "radio/RadioStateFilters.h"
#include "radio/RadioTestSupport.h"
#include "ui/dialogs/initWin.h"

namespace filtertest {

inline void ClearFilterCaches() {
    for (auto& row : RadioState::m_aFilter) row.fill(nullptr);
    for (auto& row : RadioState::m_aFilterMap) row.fill(nullptr);
    RadioState::m_abTxFilter.fill(0);
    RadioState::m_fHib2OptionEnabled = false;
}

// A radio in main firmware at the given MCU revision, with the realistic filter set, replies at
// the line rate, and the restart's fixed waits shortened.
class FilterWindowTest : public radiotest::SimRadioTest {
protected:
    static constexpr double kTimeScale = 0.01;

    void SetUp() override {
        radiotest::EnsureMainWindow();
        SimRadioTest::SetUp();
        platform::SetTimeScale(kTimeScale);
        ClearFilterCaches();
        q7sim::StoreFilterSet(sim, q7sim::RealisticFilterSet());
        sim.SetPacing(true, true);
        UseRevision(452);
    }
    void TearDown() override {
        if (FilterConfig::HasInstance()) FilterConfig::Instance()->Close();
        if (initWin::HasInstance()) initWin::Instance()->Close();
        for (int i = 0; i < 3; ++i) platform::DoEvents(0);
        ClearFilterCaches();
        SimRadioTest::TearDown();
    }

    void UseRevision(int revision) {
        AssumeMain(revision);
        sim.SetRevision('M', revision);
    }

    // Presses "Configure Crystal Filters..." and runs `script` once the window is up and modal;
    // the window is closed afterwards if the script left it open. Returns whether the window
    // came up at all.
    bool RunWindow(const std::function<void(FilterConfig&)>& script) {
        bool shown = false;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!FilterConfig::HasInstance() || !FilterConfig::Instance()->IsModal()) return;
            poll.stop();
            shown = true;
            FilterConfig& w = *FilterConfig::Instance();
            script(w);
            if (FilterConfig::HasInstance() && !FilterConfig::Instance()->IsClosed())
                FilterConfig::Instance()->Close();
        });
        poll.start();
        Window1::Instance()->EditFiltersButton_Action();
        return shown;
    }

    // Runs `act` on the main thread once the radio keeps a reply back (Fault::Hold), then lets the
    // reply go after `turns` more turns of the event loop. Lives until the test ends.
    void WhileHeld(std::function<void()> act, int turns = 5) {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(2);
        QTimer* t = timer.get();
        auto acted = std::make_shared<int>(-1);
        QObject::connect(t, &QTimer::timeout, [this, t, acted, act, turns] {
            if (*acted < 0) {
                if (!sim.HoldsReplies()) return;
                *acted = 0;
                act();
                return;
            }
            if (++*acted < turns) return;
            t->stop();
            sim.ReleaseHeld();
        });
        t->start();
        timers_.push_back(std::move(timer));
    }

    // The busy notice's text now, or "" when it is not up.
    static std::string BusyNotice() {
        if (!initWin::HasInstance() || initWin::Instance()->IsClosed()) return {};
        return initWin::Instance()->StaticText1->Text();
    }

    // Commands of a kind since the logs were last cleared.
    std::vector<std::string> CommandsStartingWith(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& c : Commands())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }

private:
    std::vector<std::unique_ptr<QTimer>> timers_;
};

}  // namespace filtertest
