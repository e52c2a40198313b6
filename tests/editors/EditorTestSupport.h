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
    void UseFirmware(double revision) {
        AssumeMain(revision);
        sim.SetRevision('M', int(revision));
    }
};

}  // namespace editortest
