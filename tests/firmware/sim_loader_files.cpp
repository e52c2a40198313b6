// Every way a load ends leaves no firmware file open: a refused file, a radio that falls silent in
// the middle of the load and a completed load, for each loader and each kind of file it reads.

#include "LoaderTestSupport.h"
#include "firmware/loaders/DSPLoader.h"
#include "firmware/loaders/FPFLoader.h"
#include "firmware/loaders/MCULoader.h"
#include "support/OpenDescriptors.h"

using namespace loadertest;
using hexfiles::Bytes;

using testsupport::OpenDescriptors;

namespace {

enum class Ending { Refused, Silent, Completed };

const char* Name(Ending e) {
    switch (e) {
        case Ending::Refused:
            return "a refused file";
        case Ending::Silent:
            return "a radio that falls silent";
        case Ending::Completed:
            break;
    }
    return "a completed load";
}

class LoaderFiles : public LoaderSimTest {
protected:
    radiotest::MsgBoxRecorder boxes;

    void SetUp() override {
        LoaderSimTest::SetUp();
        FirmwareRevisions::hMcuRevision = "0453";
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::MCU, "04.53");
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::FPF, "01.23");
        FirmwareRevisions::SetAvailable(Report::FirmwarePart::DSP1, "02.40");
        loaders.SetRevisionAfterLoad('M', 453);
        loaders.SetRevisionAfterLoad('F', 123);
        loaders.SetRevisionAfterLoad('D', 240);
    }

    // The radio as a load finds it: main firmware, listening, without faults.
    void FreshRadio(Ending ending, int silentAfter) {
        sim.SetMode(q7sim::FirmwareMode::Main);
        sim.SetPresent(true);
        Globals::m_FirmwareStatus = "Main";
        loaders.ClearFaults();
        if (ending == Ending::Silent) loaders.SilentAfterFrames(silentAfter);
    }
};

TEST_F(LoaderFiles, EveryEndingClosesTheFilesItOpened) {
    const std::string damaged = hexfiles::Join({hexfiles::ExtLinear(0), ":1000400000"});
    struct Case {
        const char* what;
        std::function<void(Ending)> files;  // writes the files of the load for that ending
        int silentAfter;
        std::function<bool()> load;
    } cases[] = {
        {"MCU",
         [&](Ending e) {
             Write("hmcu0453.hex", e == Ending::Refused ? damaged : McuHex(McuImage(12, 1)));
             RevisionedFilename::m_mstrPath = RevisionedFilename::m_strpath = "hmcu0453.hex";
         },
         4, [] { return MCULoader::Load(); }},
        {"FPF",
         [&](Ending e) {
             Write("hfpf0123.hex", e == Ending::Refused ? damaged : MakeFpf(20, 2).text);
             RevisionedFilename::m_fstrpath = RevisionedFilename::m_strpath = "hfpf0123.hex";
         },
         5, [] { return FPFLoader::Load(); }},
        {"DSP1, HEX files",
         [&](Ending e) {
             Write("tboot0102.hex", DataHex(hexfiles::Pattern(200, 3)));
             Write("hdsp0240.hex", e == Ending::Refused ? damaged : DataHex(hexfiles::Pattern(800, 4)));
             RevisionedFilename::m_tstrpath = "tboot0102.hex";
             RevisionedFilename::m_dstrPath = RevisionedFilename::m_strpath = "hdsp0240.hex";
         },
         20, [] { return DSPLoader::Load2(); }},
        {"DSP1, binary files",
         [&](Ending e) {
             WriteBinary("tboot0102.bin", hexfiles::Pattern(300, 5));
             if (e == Ending::Refused)
                 RevisionedFilename::m_dstrPath = RevisionedFilename::m_strpath =
                     "hdsp0240.bin";  // not there
             else {
                 WriteBinary("hdsp0240b.bin", hexfiles::Pattern(1000, 6));
                 RevisionedFilename::m_dstrPath = RevisionedFilename::m_strpath = "hdsp0240b.bin";
             }
             RevisionedFilename::m_tstrpath = "tboot0102.bin";
         },
         8, [] { return DSPLoader::Load2(); }},
    };
    // A first load, so whatever the program and the toolkit open once for good is open already.
    cases[0].files(Ending::Completed);
    FreshRadio(Ending::Completed, 0);
    ASSERT_TRUE(cases[0].load());

    for (const Case& c : cases) {
        for (Ending ending : {Ending::Refused, Ending::Silent, Ending::Completed}) {
            SCOPED_TRACE(std::string(c.what) + ", " + Name(ending));
            c.files(ending);
            FreshRadio(ending, c.silentAfter);
            // Only the silent radio's waits are shortened further; the others keep some margin.
            platform::SetTimeScale(ending == Ending::Silent ? 0.01 : 0.05);
            const size_t sentBefore = sim.ReceivedBytes().size();
            const int before = OpenDescriptors();
            const bool loaded = c.load();
            EXPECT_EQ(OpenDescriptors(), before);
            EXPECT_EQ(loaded, ending == Ending::Completed);
            if (ending == Ending::Refused) {
                EXPECT_EQ(sim.ReceivedBytes().size(), sentBefore) << "the radio was sent something";
            }
            if (ending == Ending::Silent) {
                EXPECT_FALSE(sim.Present()) << "the radio never fell silent";
            }
        }
    }
}

}  // namespace
