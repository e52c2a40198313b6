// The program's start-up and shutdown as a user meets them: the licence on the first run, the
// working folders, the first log lines, and every preference kept from one run to the next.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>

#include "StartupTestSupport.h"
#include "platform/MenuBar.h"
#include "ui/dialogs/initWin.h"

using namespace startup_test;

namespace {

// The tests put a preferences file in place, or leave none, start the program through ProgramRun
// and compare Window1, Globals and Terminal with what that file should lead to. Many then close
// the window, let events settle and read the file again, because the closing is what writes it.
// The preferences file is how one run hands its settings to the next, so the fixture removes it
// before and after a test. Where a file is read after a run, the closing must come first.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(PrefsPath());
        unsetenv("Q7_SERIAL_PORTS");
    }
    void TearDown() override { QFile::remove(PrefsPath()); }
};

// Keys of a preferences file in order (every other line).
std::vector<std::string> KeysOf(const std::string& file) {
    // Keys and values alternate line by line. "A\n1\nB" gives A and B: the last line needs no
    // newline, and an empty value still takes its turn. A raw newline inside a value would shift
    // every later pair.
    std::vector<std::string> keys;
    size_t start = 0;
    bool key = true;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        if (end == std::string::npos) end = file.size();
        if (key) keys.push_back(file.substr(start, end - start));
        key = !key;
        // When the last line has no newline, end is the file's size and start becomes one more, so
        // the loop condition must be "less than", not "not equal".
        start = end + 1;
    }
    return keys;
}

// Declining must not be remembered: without a stored "First" the agreement comes up again in the
// second run.
TEST_F(StartupTest, FirstRunDeclinedQuitsAndTheNextStartAsksAgain) {
    {
        ProgramRun run;
        EXPECT_EQ(run.Start(ProgramRun::Licence::Decline), nullptr);
        EXPECT_TRUE(run.licenceShown);
        EXPECT_TRUE(run.app()->Quitting());
        EXPECT_FALSE(Globals::mstartup);
        EXPECT_FALSE(initWin::HasInstance());  // start-up stopped before the busy notice
    }
    // The closing still wrote the preferences, but not "First".
    const auto keys = KeysOf(ReadPrefsFile());
    // Without this check, a missing or empty file would also pass the count of zero below.
    EXPECT_FALSE(keys.empty());
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "First"), 0);
    {
        ProgramRun run;
        run.Start(ProgramRun::Licence::Decline);
        EXPECT_TRUE(run.licenceShown);
    }
}

// With no preferences file the values checked here are the program's own defaults, and the file
// written at the end shows the order in which a first save lays out its keys.
TEST_F(StartupTest, FirstRunAcceptedStartsWithDefaultsAndCreatesTheWorkingFolders) {
    ProgramRun run;
    Window1* w = run.Start(ProgramRun::Licence::Accept);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(run.licenceShown);
    EXPECT_FALSE(Globals::mstartup);
    EXPECT_FALSE(initWin::HasInstance());
    // Start-up parks the window at a top of 10000 while a notice is up, so a smaller value shows
    // that it has been brought back.
    EXPECT_LT(w->Top(), 10000);

    const QDir norvail(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("Norvail"));
    for (const char* sub : {"Q7 Firmware", "Q7 Configuration", "Q7 Tx Gain"})
        EXPECT_TRUE(norvail.exists(sub)) << sub;
    // The stored folder paths end with a slash, which QDir::filePath does not add, so it is
    // appended to each expected value.
    EXPECT_EQ(Globals::m_FolderPath, norvail.filePath("Q7 Firmware").toStdString() + "/");
    EXPECT_EQ(Globals::m_ConfigFolderPath, norvail.filePath("Q7 Configuration").toStdString() + "/");
    EXPECT_EQ(Globals::m_TxGainFolderPath, norvail.filePath("Q7 Tx Gain").toStdString() + "/");
    EXPECT_EQ(w->FolderPath->Text(), Globals::m_FolderPath);

    EXPECT_EQ(w->Title(), "Norvail Q7 Zadovuv Revision " + std::string(Q7_VERSION));
    EXPECT_EQ(Globals::m_FirmwareStatus, "Unknown");
    EXPECT_FALSE(Globals::m_Verbose || Globals::m_TraceMode || Globals::m_AdvancedMode);
    EXPECT_EQ(Globals::m_ANT, 1);
    EXPECT_EQ(Terminal::m_dwIdleTimeout, 3000u);
    EXPECT_EQ(Terminal::m_termStyle, "Regular");
    ASSERT_EQ(w->mCommandMacroButtonText.size(), 32u);
    EXPECT_EQ(w->CommandMacroButton[0]->Caption(), "Macro 1");
    EXPECT_EQ(w->CommandMacroButton[31]->Caption(), "Macro 32");
    EXPECT_EQ(w->mCommandMacroCommandText[31], "");
    // The three memory sets share one row of MemButton captions, so their arrays are checked
    // directly; only the set of the current data mode shows on the buttons.
    for (auto* arr : {&w->mCWmemoriesButtonText, &w->mRTTYmemoriesButtonText, &w->mPSKmemoriesButtonText}) {
        ASSERT_EQ(arr->size(), 16u);
        EXPECT_EQ((*arr)[15], "Macro 16");
    }
    EXPECT_TRUE(w->CWButton->Value());
    EXPECT_TRUE(w->CWModeText->Visible());
    EXPECT_EQ(w->MemButton[0]->Caption(), "Macro 1");
    EXPECT_EQ(w->TabPanel1->Value(), 0);
    EXPECT_EQ(Globals::m_TabPanel, 0);
    EXPECT_FALSE(w->Serial1.IsOpen());
    EXPECT_EQ(w->m_Port, -1);
    // Whether a message appears depends on the ports of the machine running the test. If there is
    // one, the first has to be about missing serial ports.
    EXPECT_TRUE(run.messages.empty() || run.messages[0].find("no serial ports") != std::string::npos);

    // The version line first, then the operating system's.
    const auto log = LogLines(w);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("Norvail Q7 Zadovuv for ", 0), 0u);
    EXPECT_EQ(log[0], Window1::VersionLine());
    // " Revision " is 10 characters long, so the last 10 characters plus the length of the version
    // are compared, which pins the version to the very end of the line.
    EXPECT_EQ(log[0].substr(log[0].size() - std::string(Q7_VERSION).size() - 10), " Revision " Q7_VERSION);
    EXPECT_EQ(log[1], Window1::OSVersionLine());
    EXPECT_NE(log[1].find(" Version "), std::string::npos);

    w->Close();
    Settle();
    const std::string file = ReadPrefsFile();
    const auto keys = KeysOf(file);
    // A file written for the first time starts with the check boxes (as they close), then the rest
    // in order.
    ASSERT_GE(keys.size(), 10u);
    // The order matters as well as the names: the five check boxes come before the window's
    // bounds. A preference saved earlier or later in the closing changes this list.
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 10),
              (std::vector<std::string>{"CheckQ6", "DSP2Checked", "DSP1Checked", "FPFChecked", "MCUChecked",
                                        "winLEFT", "winWIDTH", "winTOP", "winHEIGHT", "Verbose"}));
    EXPECT_EQ(keys[10], "First");
    // Counts key lines, so the file holds 184 pairs. Adding or dropping a saved preference means
    // changing this number.
    EXPECT_EQ(keys.size(), 184u);
    // The newlines on both sides make the search match whole lines, so a longer key that ends in
    // "First" would not satisfy it.
    EXPECT_NE(file.find("\nFirst\n1\n"), std::string::npos);
    // Macro 10 follows macro 9 directly, so the captions are saved in number order, with no
    // command text between them.
    EXPECT_NE(file.find("\nMacro9Button\nMacro 9\nMacro10Button\nMacro 10\n"), std::string::npos);
    // An empty text is still written as an empty line; leaving it out would turn the next key into
    // this key's value.
    EXPECT_NE(file.find("\nCW16Command\n\n"), std::string::npos);
    EXPECT_NE(file.find("\nPort\n-1\n"), std::string::npos);
}

// The first run sets values that differ from the defaults straight in the program's state and
// closes; the second run must find them through the file alone.
TEST_F(StartupTest, ASecondRunReadsBackEveryPreferenceTheFirstWrote) {
    // The file is made of lines, so a newline inside a value has to survive the saving and the
    // reading without being taken for the end of the value.
    const std::string macro = "FA00014070000;\nMD3;";  // a macro of two lines
    // A firmware folder elsewhere, holding a file of each part (the scan keeps their boxes).
    QTemporaryDir elsewhere;
    // The closing slash is part of the folder setting, and the file names below are appended
    // straight to it.
    const std::string firmware = elsewhere.path().toStdString() + "/fw/";
    QDir().mkpath(QString::fromStdString(firmware));
    for (const char* name : {"hmcu0452.hex", "hdsp0301.hex", "haux0301.hex", "hfpf0120.hex"})
        std::ofstream(firmware + name) << ":00000001FF\n";
    {
        ProgramRun run;
        Window1* w = run.Start(ProgramRun::Licence::Accept);
        ASSERT_NE(w, nullptr);
        Globals::m_FolderPath = firmware;
        Globals::m_ConfigFolderPath = "/tmp/elsewhere/cfg/";
        Globals::m_Verbose = Globals::m_TraceMode = Globals::m_AdvancedMode = true;
        for (auto* box : {w->MCUcheck, w->DSP1check, w->DSP2check, w->FPFcheck, w->AutoAlertCheck})
            box->SetValue(true);
        w->mCommandMacroButtonText[9] = "Band 20";
        w->mCommandMacroCommandText[9] = macro;
        w->mCommandMacroCommandText[31] = "last;";
        w->mCWmemoriesButtonText[0] = "CQ";
        w->mCWmemoriesCommandText[0] = "CQ CQ DE N0CALL";
        w->mRTTYmemoriesButtonText[15] = "RTTY 16";
        w->mPSKmemoriesCommandText[7] = "psk text";
        // Width and height are above 600 and 540, the least that a start is expected to give, so
        // they can come back unchanged.
        w->SetBounds(123, 77, 700, 610);
        Globals::m_ANT = 2;
        w->m_DataMode = 1;
        Terminal::m_dwIdleTimeout = 4500;
        Terminal::m_termStyle = "Bold";
        // The font is set on the output field only; the second run must give the input field the
        // same family and size.
        w->OutputText->SetTextFont("DejaVu Serif");
        w->OutputText->SetTextSize(17);
        // A port name with no such device behind it: the name must be kept for a later run
        // although nothing can be opened.
        w->m_PortName = "ttyGONE";
        w->Close();
        Settle();
    }
    ProgramRun run;
    Window1* w = run.Start();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(run.licenceShown);
    EXPECT_EQ(Globals::m_FolderPath, firmware);
    EXPECT_EQ(Globals::m_ConfigFolderPath, "/tmp/elsewhere/cfg/");
    EXPECT_TRUE(Globals::m_Verbose && Globals::m_TraceMode && Globals::m_AdvancedMode);
    // The menu's check marks are separate from the globals, so both are checked after the reading.
    EXPECT_TRUE(w->ViewVerboseLogging()->Checked());
    EXPECT_TRUE(w->ViewTrace()->Checked());
    EXPECT_TRUE(w->ViewAdvancedMode()->Checked());
    for (auto* box : {w->MCUcheck, w->DSP1check, w->DSP2check, w->FPFcheck, w->AutoAlertCheck})
        EXPECT_TRUE(box->Value());
    EXPECT_EQ(w->mCommandMacroButtonText[9], "Band 20");
    // The text array and the button's caption are two copies; a restored array with an old caption
    // would mislead the user.
    EXPECT_EQ(w->CommandMacroButton[9]->Caption(), "Band 20");
    EXPECT_EQ(w->mCommandMacroCommandText[9], macro);
    EXPECT_EQ(w->mCommandMacroCommandText[31], "last;");
    EXPECT_EQ(w->mCWmemoriesButtonText[0], "CQ");
    EXPECT_EQ(w->mCWmemoriesCommandText[0], "CQ CQ DE N0CALL");
    EXPECT_EQ(w->mRTTYmemoriesButtonText[15], "RTTY 16");
    EXPECT_EQ(w->mPSKmemoriesCommandText[7], "psk text");
    EXPECT_EQ(w->Left(), 123);
    EXPECT_EQ(w->Top(), 77);
    EXPECT_EQ(w->Width(), 700);
    EXPECT_EQ(w->Height(), 610);
    EXPECT_EQ(Globals::m_ANT, 2);
    EXPECT_EQ(w->m_DataMode, 1);
    // Data mode 1 is RTTY, and the memory buttons must then show the RTTY captions, such as the
    // sixteenth one set in the first run.
    EXPECT_TRUE(w->RTTYButton->Value());
    EXPECT_FALSE(w->CWModeText->Visible());
    EXPECT_EQ(w->MemButton[15]->Caption(), "RTTY 16");
    EXPECT_EQ(Terminal::m_dwIdleTimeout, 4500u);
    EXPECT_EQ(Terminal::m_termStyle, "Bold");
    EXPECT_TRUE(w->OutputText->widget()->font().bold());
    EXPECT_FALSE(w->OutputText->widget()->font().italic());
    EXPECT_EQ(w->OutputText->widget()->font().family(), "DejaVu Serif");
    // The stored text size is in pixels, so pixelSize is compared and not the point size.
    EXPECT_EQ(w->OutputText->widget()->font().pixelSize(), 17);
    EXPECT_EQ(w->InputText->widget()->font().family(), "DejaVu Serif");
    EXPECT_EQ(w->InputText->widget()->font().pixelSize(), 17);
    EXPECT_EQ(w->m_PortName, "ttyGONE");
    EXPECT_FALSE(w->Serial1.IsOpen());
    // "First" keeps its value in a run that did not show the agreement.
    w->Close();
    Settle();
    EXPECT_NE(ReadPrefsFile().find("First\n1\n"), std::string::npos);
}

TEST_F(StartupTest, StoredValuesAreReadTheWayTheyAreMeant) {
    // One stored text and the check to make once the program has started with it.
    struct Case {
        const char* prefs;
        std::function<void(Window1*)> check;
    };
    // Data modes 2, 7 and -1 all end in PSK. The time-out 4294967297 is 2^32 + 1, which would
    // become 1 if it were cut to 32 bits, so the range has to be checked on the wider number. Keys
    // and the word "true" match in either case, while "1" does not count as true.
    const Case cases[] = {
        {"DataMode\n2\n", [](Window1* w) { EXPECT_TRUE(w->PSKButton->Value()); }},
        {"DataMode\n7\n", [](Window1* w) { EXPECT_TRUE(w->PSKButton->Value()); }},
        {"DataMode\n-1\nPSK3Button\nBPSK\n",
         [](Window1* w) {
             EXPECT_TRUE(w->PSKButton->Value());
             EXPECT_EQ(w->MemButton[2]->Caption(), "BPSK");
         }},
        {"TermStyle\nbold italic\n",
         [](Window1* w) {
             EXPECT_TRUE(w->OutputText->widget()->font().bold());
             EXPECT_TRUE(w->InputText->widget()->font().italic());
         }},
        // A time-out outside 0 to 2147483647 ms is not taken: the default stands.
        {"IdleTimeout\n4294967297\n", [](Window1*) { EXPECT_EQ(Terminal::m_dwIdleTimeout, 3000u); }},
        {"IdleTimeout\n-1\n", [](Window1*) { EXPECT_EQ(Terminal::m_dwIdleTimeout, 3000u); }},
        {"IdleTimeout\n2147483647\n", [](Window1*) { EXPECT_EQ(Terminal::m_dwIdleTimeout, 2147483647u); }},
        {"IdleTimeout\n0\n", [](Window1*) { EXPECT_EQ(Terminal::m_dwIdleTimeout, 0u); }},
        {"verbose\nTRUE\n", [](Window1*) { EXPECT_TRUE(Globals::m_Verbose); }},
        {"Verbose\n1\n", [](Window1*) { EXPECT_FALSE(Globals::m_Verbose); }},
        {"macro1button\nlower\n",
         [](Window1* w) { EXPECT_EQ(w->CommandMacroButton[0]->Caption(), "lower"); }},
        {"winLEFT\nnowhere\nwinTOP\n100\n",
         [](Window1* w) {
             // A position that is not a number reads as 0, and the pair after it is still read
             // normally.
             EXPECT_EQ(w->Left(), 0);
             EXPECT_EQ(w->Top(), 100);
         }},
        {"Port\n0\n", [](Window1* w) { EXPECT_FALSE(w->Serial1.IsOpen()); }},
        // Kept by the opening, then found unusable by the folder check, which takes the default.
        {"FolderPath\n/no/such/folder/\n",
         [](Window1* w) {
             // "Norvail/Q7 Firmware/" is 20 characters long. Only this end is compared, since the
             // part before it depends on the user's data folder.
             EXPECT_EQ(Globals::m_FolderPath.substr(Globals::m_FolderPath.size() - 20), "Norvail/Q7 Firmware/");
             EXPECT_EQ(w->FolderPath->Text(), Globals::m_FolderPath);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefs);
        WriteAcceptedPrefs(c.prefs);
        ProgramRun run;
        Window1* w = run.Start();
        ASSERT_NE(w, nullptr);
        c.check(w);
    }
}

TEST_F(StartupTest, ADamagedPreferencesFileStartsWithDefaults) {
    // One entry has a NUL as its ninth byte, so its length is passed explicitly; built from the
    // bare literal, the string would end after "First\n1\n".
    const std::string files[] = {
        "",
        "First\n1\nVerbose",     // cut short after a key
        "First\n1\nwinWIDTH\n",  // cut short after a key line
        std::string("First\n1\n\0\xFF\xFE garbage\x01\n\n\n\x80\x81", 26),
        "First\n1\nTab\n99\nDataMode\nzz\nTermSize\n-5\nwinLEFT\n-99999999999999999999\nmANT\n\n",
        "\xFF\xFE\xFD",  // nothing readable, not even "First"
    };
    for (const std::string& f : files) {
        // PrintToString escapes the unreadable bytes, so a failure can still tell which file it
        // was.
        SCOPED_TRACE(::testing::PrintToString(f));
        WritePrefsFile(f);
        ProgramRun run;
        // Accept is given for every file because some of them hold no readable "First" and so
        // bring up the agreement, which would otherwise wait for an answer.
        Window1* w = run.Start(ProgramRun::Licence::Accept);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(Globals::mstartup);
        EXPECT_EQ(w->CommandMacroButton[5]->Caption(), "Macro 6");
        EXPECT_EQ(w->MemButton[3]->Caption(), "Macro 4");
        // Whatever width or height the damaged file gave, the window may not come out smaller than
        // 600 by 540.
        EXPECT_GE(w->Width(), 600);
        EXPECT_GE(w->Height(), 540);
        // One file stores tab 99. The value must still name a tab from 0 to 5.
        EXPECT_GE(w->TabPanel1->Value(), 0);
        EXPECT_LT(w->TabPanel1->Value(), 6);
        w->Close();
        Settle();
        // The closing writes a full set of preferences again, so the damage does not last into the
        // next run.
        EXPECT_NE(ReadPrefsFile().find("\nMacro1Button\nMacro 1\n"), std::string::npos);
    }
}

// A pipe (which would hold the start-up until something wrote to it) or a huge file in the
// preferences file's place: the start-up goes on with the defaults and says why in the log, and
// the closing leaves it as it was.
TEST_F(StartupTest, WhatIsNoPreferencesFileIsNotReadAndTheLogSaysWhy) {
    // The regular flag decides whether the contents may be compared: reading the pipe here would
    // block the test just as it could block the program. The huge file is the limit in newlines
    // plus the 8 bytes of "First\n1\n", so it is over by 8 bytes.
    const struct {
        const char* name;
        std::function<void()> make;
        const char* reason;
        bool regular;
    } cases[] = {
        {"a pipe",
         [] {
             // mkfifo does not create missing folders, so the one for the preferences has to exist
             // first.
             QDir().mkpath(QFileInfo(PrefsPath()).absolutePath());
             ASSERT_EQ(mkfifo(PrefsPath().toLocal8Bit().constData(), 0600), 0);
         },
         "It is not a regular file.", false},
        {"a huge file", [] { WritePrefsFile("First\n1\n" + std::string(EasyPrefs::kMaxFileBytes, '\n')); },
         "It is larger than 1 MiB.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pipe of the case before must go first: opening it to write the huge file would wait
        // for a reader.
        QFile::remove(PrefsPath());
        c.make();
        auto bytes = [] {
            QFile f(PrefsPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Taken after the file is made and before the program starts, so that any change by the
        // start-up or the closing shows.
        const QByteArray before = c.regular ? bytes() : QByteArray();
        ProgramRun run;
        Window1* w = run.Start(ProgramRun::Licence::Accept);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(run.licenceShown);  // "First" was not read
        EXPECT_NE(w->StatusField->Text().find("The preferences file \"" + PrefsPath().toStdString() +
                                              "\" could not be read: " + c.reason +
                                              " The default settings are used, and the file is left as it is."),
                  std::string::npos)
            << w->StatusField->Text();
        w->Close();
        Settle();
        // The closing leaves what is there as it was: it may be the user's settings all the same.
        const QFileInfo after(PrefsPath());
        EXPECT_TRUE(after.exists());
        // isFile is false for a pipe, so this also notices a pipe that was replaced by an ordinary
        // file.
        EXPECT_EQ(after.isFile(), c.regular);
        if (c.regular) {
            EXPECT_EQ(bytes(), before);
        }
    }
}

// A preferences file kept as a link elsewhere (a dotfile manager's repository) stays a link, and
// the closing writes the preferences into the file it names; a file the user may not write (or
// the file such a link names) is left byte for byte, and as the window has gone, standard error
// names it and says why.
TEST_F(StartupTest, TheClosingWritesThroughALinkAndLeavesAWriteProtectedFile) {
    QTemporaryDir repo;
    const std::string shared = repo.path().toStdString() + "/Q7ZovuPrefs";
    const std::string prefs = PrefsPath().toStdString();
    // Both values have a visible effect: "First" keeps the agreement away and "Verbose" is on,
    // unlike the default, so the checks after the start prove that the file was read.
    const std::string before = "First\n1\nVerbose\ntrue\n";
    const struct {
        const char* name;
        bool link;
        mode_t mode;
        bool written;
    } cases[] = {
        {"a link to the user's file", true, 0640, true},
        {"a write-protected file", false, 0444, false},
        {"a link to a write-protected file", true, 0444, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a link removes the link itself and not the file it names, so the shared file
        // needs its own removal. Taking away a write-protected file needs write permission on its
        // folder only.
        QFile::remove(PrefsPath());
        QFile::remove(QString::fromStdString(shared));
        QDir().mkpath(QFileInfo(PrefsPath()).absolutePath());
        // The path that really holds the bytes: the shared file behind the link, or the
        // preferences path itself.
        const std::string file = c.link ? shared : prefs;
        {
            std::ofstream out(file, std::ios::binary);
            out << before;
        }
        // The mode is set after the writing, because with 0444 already in place an ordinary user
        // could not open the file to fill it.
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        if (c.link) {
            ASSERT_EQ(symlink(shared.c_str(), prefs.c_str()), 0);
        }

        ProgramRun run;
        Window1* w = run.Start();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(run.licenceShown);  // read through the link too
        EXPECT_TRUE(Globals::m_Verbose);
        ::testing::internal::CaptureStderr();
        w->Close();
        Settle();
        const std::string said = ::testing::internal::GetCapturedStderr();

        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const std::string now = f.readAll().toStdString();
        struct stat st {};
        // lstat looks at the link itself, so a save that put a plain file in the link's place is
        // caught here; the stat below follows the path to the file.
        ASSERT_EQ(lstat(prefs.c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        // Only the permission bits are compared. A save that replaced the file with a new one of
        // default permissions would lose the 0640 of the first case.
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        const std::string line =
            "q7zadovuv: The preferences were not saved to \"" + prefs + "\": It is write-protected.\n";
        if (c.written) {
            // rfind with position 0 tests whether the text starts with the old contents. Keys
            // already in the file stay in front and new ones are added after them, unlike a first
            // save, which begins with the check boxes.
            EXPECT_EQ(now.rfind(before, 0), 0u) << now;  // its keys keep their places
            EXPECT_NE(now.find("\nMacro1Button\nMacro 1\n"), std::string::npos) << now;
            EXPECT_EQ(said.find("q7zadovuv:"), std::string::npos) << said;
        } else {
            EXPECT_EQ(now, before);
            EXPECT_NE(said.find(line), std::string::npos) << said;
            // The first and the last match are the same, so the program's prefix appears exactly
            // once.
            EXPECT_EQ(said.find("q7zadovuv:"), said.rfind("q7zadovuv:")) << said;  // one line
        }
    }
    QFile::remove(QString::fromStdString(shared));
}

// The file has no "First", so the agreement comes up while the window is parked at 10000. The
// closing must save the top of 150 it had before, or the next run would open off screen.
TEST_F(StartupTest, AQuitWhileTheLicenceIsShownStoresTheWindowsRealTop) {
    WritePrefsFile("winTOP\n150\n");
    {
        ProgramRun run;
        EXPECT_EQ(run.Start(ProgramRun::Licence::Quit), nullptr);
        EXPECT_TRUE(run.licenceShown);
        EXPECT_FALSE(Window1::HasInstance());
        EXPECT_FALSE(Globals::mstartup);
    }
    const std::string file = ReadPrefsFile();
    EXPECT_NE(file.find("winTOP\n150\n"), std::string::npos) << file;
    // Searched in the whole file, so the parked position may not appear under another key either.
    EXPECT_EQ(file.find("10000"), std::string::npos);
}

// With the agreement already accepted, the start-up goes on to the busy notice, the other moment
// at which the window is parked.
TEST_F(StartupTest, AQuitWhileTheBusyNoticeIsShownStoresTheWindowsRealTop) {
    WriteAcceptedPrefs("winTOP\n160\n");
    {
        ProgramRun run;
        // Runs at the first moment the start-up lets events through: behind the busy notice.
        QTimer::singleShot(0, [&run] {
            // Proves that the quit arrives in the middle of the start-up; afterwards the flag must
            // be cleared although the start-up was cut short.
            EXPECT_TRUE(Globals::mstartup);
            run.app()->Quit();
        });
        // Start gives no window, because the quit closed it before the start-up was through.
        EXPECT_EQ(run.Start(), nullptr);
        EXPECT_FALSE(Globals::mstartup);
        EXPECT_FALSE(initWin::HasInstance());
    }
    const std::string file = ReadPrefsFile();
    EXPECT_NE(file.find("winTOP\n160\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("10000"), std::string::npos);
}

}  // namespace
