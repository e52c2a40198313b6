// The folder scan as the Firmware tab shows it: the newest file of each family, "missing", the
// send buttons, the required files, and the program version check's messages.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

#include "app/RevisionedFilename.h"
#include "radio/RadioTestSupport.h"
#include "support/RecordingReporter.h"

namespace {

using Names = std::vector<std::string>;

class FolderScanTab : public ::testing::Test {
protected:
    void SetUp() override {
        radiotest::EnsureMainWindow();
        w = Window1::Instance();
        folder = dir.path().toStdString() + "/";
        Globals::m_FolderPath = folder;
        Globals::mstartup = false;
    }
    void Put(const std::string& name, const std::string& text = "x") { std::ofstream(folder + name) << text; }

    Window1* w = nullptr;
    QTemporaryDir dir;
    std::string folder;
    radiotest::MsgBoxRecorder boxes;
};

TEST_F(FolderScanTab, ShowsTheNewestFileOfEachFamily) {
    for (const char* n : {"hdsp440.hex", "hdsp452.hex", "HMCU0460.HEX", "hmcu0460a.hex", "hmcu0460b.hex",
                          "tboot0102.hex", "haux0301.hex", "dtbl138.hex", "hfpf0120.hex"})
        Put(n);
    QDir(dir.path()).mkdir("hfpf0999.hex");  // a folder named like a file counts as one
    w->SendQ7AllButton->SetEnabled(true);
    w->Checklocalfiles();
    EXPECT_EQ(w->MCUavailableText->Text(), "04.60");
    EXPECT_EQ(w->DSP1availableText->Text(), "04.52");
    EXPECT_EQ(w->DSP2availableText->Text(), "03.01");
    EXPECT_EQ(w->FPFavailableText->Text(), "09.99");
    EXPECT_EQ(RevisionedFilename::m_mstrPath, "HMCU0460.HEX");
    EXPECT_EQ(RevisionedFilename::m_mbstrpath, "hmcu0460b.hex");
    EXPECT_EQ(RevisionedFilename::m_dtstrpath, "dtbl138.hex");
    EXPECT_EQ(w->Dtbl1Revision, "138");
    EXPECT_EQ(RevisionedFilename::m_uvstrPath, "-");  // no version file: the send buttons go off
    EXPECT_FALSE(w->SendQ7AllButton->Enabled());
    EXPECT_TRUE(w->HasRequiredFiles());
    EXPECT_EQ(w->FolderPath->Text(), folder);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(FolderScanTab, AnEmptyFolderShowsEverythingMissing) {
    w->DSP1check->SetEnabled(true);
    w->DSP1check->SetValue(true);
    w->Checklocalfiles();
    for (platform::Label* l :
         {w->MCUavailableText, w->FPFavailableText, w->DSP1availableText, w->DSP2availableText})
        EXPECT_EQ(l->Text(), "missing");
    EXPECT_FALSE(w->DSP1check->Value());
    EXPECT_FALSE(w->DSP1check->Enabled());
    EXPECT_FALSE(w->HasRequiredFiles());
}

TEST_F(FolderScanTab, AnUnusableFolderFallsBackToTheDefault) {
    Globals::m_FolderPath = folder + "gone/";
    w->Checklocalfiles();
    EXPECT_EQ(boxes.Texts(), (Names{"The firmware folder path is invalid.  It will be set to the default."}));
    EXPECT_EQ(Globals::m_FolderPath.substr(Globals::m_FolderPath.size() - 20), "Norvail/Q7 Firmware/");
    EXPECT_TRUE(QDir(QString::fromStdString(Globals::m_FolderPath)).exists());
}

// The version file's keys against this program's version, compared field by field.
TEST_F(FolderScanTab, TellsWhenTheProgramIsTooOldOrANewerOneIsOut) {
    const std::string own = Q7_VERSION;  // such as 1.0.0
    struct Case {
        std::string file;
        Names messages;
    } cases[] = {
        {"OSX_M=" + own + ";\nOSX_C=" + own + ";\n", {}},
        {"OSX_M=99.0;\n", {"required"}},
        {"OSX_C=99.0;\n", {"available"}},
        {"OSX_M=99.0;\nOSX_C=99.1;\n", {"required", "available"}},
        {"OSX_C=0.1;\nOSX_C=99.0;\n", {"available"}},  // the last value counts
        {"OSX_M=0.99.99;\nOSX_C=0.100;\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Put("Q7VuridudVersionInfo.txt", c.file);
        radiotest::MsgBoxRecorder recorder;
        w->Checklocalfiles();
        Names kinds;
        for (const std::string& t : recorder.Texts())
            kinds.push_back(t.rfind("A newer revision of the Q7 Zadovuv is required", 0) == 0 ? "required"
                            : t.rfind("A newer Q7 Zadovuv revision is available.", 0) == 0    ? "available"
                                                                                              : t);
        EXPECT_EQ(kinds, c.messages);
    }
}

// A path typed into the field is taken on Return or Tab; a missing folder is made on request.
TEST_F(FolderScanTab, TypedPathsAreTakenOnReturnOrTab) {
    testsupport::RecordingReporter answers;
    testsupport::ScopedReporter installed(&answers);
    QTemporaryDir other;
    const std::string path = other.path().toStdString();
    std::ofstream(path + "/hdsp452.hex") << "x";

    w->FolderPath->SetText(path);  // no trailing "/"
    EXPECT_TRUE(w->FolderPath_KeyDown("\r", 0));
    EXPECT_EQ(Globals::m_FolderPath, path + "/");
    EXPECT_EQ(w->DSP1availableText->Text(), "04.52");

    // Not there: Cancel keeps the stored folder; Yes makes every missing folder on the way.
    const std::string fresh = path + "/a/b";
    w->FolderPath->SetText(fresh);
    answers.questionAnswer = false;
    EXPECT_FALSE(w->FolderPath_KeyDown("\t", 0));
    EXPECT_EQ(Globals::m_FolderPath, path + "/");
    EXPECT_EQ(w->FolderPath->Text(), path + "/");
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0],
              "The folder path entered does not exist\nDo you want to create this folder?\n" + fresh + "/");
    w->FolderPath->SetText(fresh);
    answers.questionAnswer = true;
    EXPECT_TRUE(w->FolderPath_KeyDown("\r", 0));
    EXPECT_EQ(Globals::m_FolderPath, fresh + "/");
    EXPECT_TRUE(QDir(QString::fromStdString(fresh)).exists());
    EXPECT_EQ(w->DSP1availableText->Text(), "missing");

    // Other keys are typed into the field.
    EXPECT_FALSE(w->FolderPath_KeyDown("x", 0));
}

// File names are case-sensitive here: a typed folder that differs from the stored one only in
// case is another folder, and is taken.
TEST_F(FolderScanTab, AFolderDifferingOnlyInCaseIsTaken) {
    QTemporaryDir parent;
    const std::string upper = parent.path().toStdString() + "/Firmware/",
                      lower = parent.path().toStdString() + "/firmware/";
    QDir().mkpath(QString::fromStdString(upper));
    QDir().mkpath(QString::fromStdString(lower));
    std::ofstream(lower + "hdsp452.hex") << "x";
    Globals::m_FolderPath = upper;
    w->Checklocalfiles();
    EXPECT_EQ(w->DSP1availableText->Text(), "missing");

    w->FolderPath->SetText(lower);
    EXPECT_TRUE(w->FolderPath_KeyDown("\r", 0));
    EXPECT_EQ(Globals::m_FolderPath, lower);
    EXPECT_EQ(w->FolderPath->Text(), lower);
    EXPECT_EQ(w->DSP1availableText->Text(), "04.52");
}

// The part boxes settle "Send Checked Items To Q7"; DSP2 asks first when the radio showed no DSP2,
// in a caution box with "OK" (the default) and "Cancel".
TEST_F(FolderScanTab, PartBoxesAndTheDsp2Warning) {
    std::vector<platform::ButtonBox> asked;
    int answer = 1;
    platform::SetMsgBoxWithButtonsHook([&](const platform::ButtonBox& box) {
        asked.push_back(box);
        return answer;
    });
    for (auto* box : {w->MCUcheck, w->FPFcheck, w->DSP1check, w->DSP2check}) {
        box->SetEnabled(true);
        box->SetValue(false);
    }
    Globals::m_FirmwareStatus = "Main";
    Globals::m_isQ7 = true;
    w->SetAdvancedControls(true);
    EXPECT_FALSE(w->SendQ7Button->Enabled());
    w->FPFcheck->SetValue(true);
    EXPECT_TRUE(w->SendQ7Button->Enabled());
    w->FPFcheck->SetValue(false);
    EXPECT_FALSE(w->SendQ7Button->Enabled());

    for (const char* shown : {"N/A", "??.??", "--"}) {
        SCOPED_TRACE(shown);
        w->DSP2installedText->SetText(shown);
        asked.clear();
        answer = 1;  // "Cancel"
        w->DSP2check->SetValue(true);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].icon, platform::BoxIcon::Caution);
        EXPECT_EQ(asked[0].text, "Check this box only if you have the HIB2 sub receiver option installed");
        EXPECT_EQ(
            asked[0].explanation,
            "If you continue to load DSP2 without the sub receiver installed, the load verification will "
            "fail.");
        EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(asked[0].defaultButton, 0);
        EXPECT_EQ(asked[0].cancelButton, 1);
        EXPECT_FALSE(w->DSP2check->Value());
        EXPECT_FALSE(w->SendQ7Button->Enabled());
        answer = 0;  // "OK"
        w->DSP2check->SetValue(true);
        EXPECT_TRUE(w->DSP2check->Value());
        EXPECT_TRUE(w->SendQ7Button->Enabled());
        w->DSP2check->SetValue(false);
    }
    asked.clear();
    w->DSP2installedText->SetText("02.10");
    w->DSP2check->SetValue(true);  // a DSP2 revision is known: no question
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(w->SendQ7Button->Enabled());
    platform::SetMsgBoxWithButtonsHook({});

    Globals::m_isQ7 = false;  // another model: every change disables the button
    w->MCUcheck->SetValue(true);
    EXPECT_FALSE(w->SendQ7Button->Enabled());
    for (auto* box : {w->MCUcheck, w->DSP2check}) box->SetValue(false);
    Globals::m_FirmwareStatus = "Unknown";
    w->SetAdvancedControls(false);
}

}  // namespace
