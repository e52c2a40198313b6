#pragma once
// Shared pieces of the RF gain calibration tests: the simulated radio with its calibration side,
// and a procedure whose step logs and level answers the test keeps.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SimCalibration.h"
#include "calibration/RFGainProcedure.h"
#include "radio/RadioTestSupport.h"

namespace caltest {

// Where a command stands in a list of commands (index of its first match at or after `from`), or -1.
inline int IndexOf(const std::vector<std::string>& commands, const std::string& command, size_t from = 0) {
    for (size_t i = from; i < commands.size(); ++i)
        if (commands[i] == command) return int(i);
    return -1;
}

inline int Count(const std::vector<std::string>& commands, const std::string& command) {
    return int(std::count(commands.begin(), commands.end(), command));
}

// True when `part` stands in `commands` as one unbroken run.
inline bool ContainsRun(const std::vector<std::string>& commands, const std::vector<std::string>& part) {
    return std::search(commands.begin(), commands.end(), part.begin(), part.end()) != commands.end();
}

inline std::string Joined(const std::vector<std::string>& commands) {
    std::string out;
    for (const auto& c : commands) {
        if (c.size() > 40)
            out += c.substr(0, 40) + "...";
        else
            out += c;
        out += " ";
    }
    return out;
}

// Commands without the DSP frames ("!..." and "@...").
inline std::vector<std::string> PlainCommands(const std::vector<std::string>& commands) {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (!c.empty() && c[0] != '!' && c[0] != '@') out.push_back(c);
    return out;
}

class CalibrationTest : public radiotest::SimRadioTest {
protected:
    q7sim::SimCalibration cal{sim};
    std::map<RFGainProcedure::LogArea, std::vector<std::string>> logs;
    std::vector<int> levelAnswers;  // answers to the level warning, in turn (then Abort)
    int levelQuestions = 0;
    std::unique_ptr<RFGainProcedure> proc;

    void SetUp() override {
        radiotest::SimRadioTest::SetUp();
        AssumeMain();
        Globals::m_strMcuRevision = "04.52";
        // The DSP's 8-second computation follows the time scale, in the program and the radio.
        platform::SetTimeScale(0.01);
        NewProcedure();
    }

    // A procedure as a newly opened wizard has it.
    void NewProcedure() {
        proc.reset();
        logs.clear();
        RFGainProcedure::View view;
        view.appendLog = [this](RFGainProcedure::LogArea area, const std::string& line) {
            logs[area].push_back(line);
        };
        view.versionLine = [] { return std::string("Norvail Q7 Zadovuv for Linux Revision test"); };
        view.askLevel = [this](const std::string&) {
            ++levelQuestions;
            if (levelAnswers.empty()) return 2;
            const int a = levelAnswers.front();
            levelAnswers.erase(levelAnswers.begin());
            return a;
        };
        proc = std::make_unique<RFGainProcedure>(std::move(view));
        proc->Open();
    }
    void TearDown() override {
        proc.reset();
        radiotest::SimRadioTest::TearDown();
    }

    const std::vector<std::string>& Log(RFGainProcedure::LogArea area) { return logs[area]; }
    bool Logged(RFGainProcedure::LogArea area, const std::string& line) {
        const auto& l = logs[area];
        return std::find(l.begin(), l.end(), line) != l.end();
    }

    // The radio as many owners leave it: nothing in the measuring state (and, without the sub
    // receiver option, nothing of the sub receiver on).
    static q7sim::CalibrationSettings Unprepared(bool sub = true) {
        q7sim::CalibrationSettings s;
        s.main = {2, 5, 1, 1, 270, 200};
        s.sub = {1, 3, 0, 0, 2800, 180};
        s.subOn = true;
        s.vfoLink = true;
        s.antenna = 2;
        s.bSet = true;
        s.atu = true;
        s.rxAntenna = true;
        s.cwTune = false;
        s.notch = 2;
        s.mainNr = true;
        s.subNr = true;
        s.subAntennaMain = false;
        s.vfoBDisplay = 3;
        if (!sub) s.subOn = s.subNr = false;
        return s;
    }

    // The radio's settings leave out what the wizard leaves on purpose: TX TEST and the VFO B
    // display.
    static q7sim::CalibrationSettings Comparable(q7sim::CalibrationSettings s) {
        s.txTest = false;
        s.vfoBDisplay = 0;
        return s;
    }

    std::vector<uint8_t> Bank77(int first, int count) { return sim.EepromBytes(77, first, count); }
    static std::vector<uint8_t> Bytes(const q7sim::SimCalibration::Table& t) { return {t.begin(), t.end()}; }
};

}  // namespace caltest
