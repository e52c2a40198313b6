// Desktop services: message box and dialog hooks, operating-system version, pictures.
#include <gtest/gtest.h>

#include "platform/Services.h"

namespace {

using namespace platform;

// Puts lambdas in place of the real message box and file dialogs and checks what reaches them and
// what comes back, then queries version, pictures and fonts directly. The hooks outlive a single
// call and capture locals of the test by reference, so each is reset to nullptr before the test
// ends.
TEST(Services, MessageBoxAndFileDialogsGoToTheHooks) {
    std::vector<std::string> shown;
    SetMsgBoxHook([&](const std::string& t) { shown.push_back(t); });
    MsgBox("Port busy");
    EXPECT_EQ(shown, (std::vector<std::string>{"Port busy"}));
    SetMsgBoxHook(nullptr);
    MsgBox("not caught");  // offscreen without a hook: does not wait for anyone
    EXPECT_EQ(shown.size(), 1u);

    std::vector<FileDialogKind> kinds;
    SetFileDialogHook(
        [&](FileDialogKind k, const std::string&, const std::string& folder, const std::string&) {
            kinds.push_back(k);
            return k == FileDialogKind::Folder ? folder : folder + "/x.Q7Config";
        });
    EXPECT_EQ(GetOpenFile("Open", "/tmp", "*.Q7Config"), "/tmp/x.Q7Config");
    EXPECT_EQ(GetSaveFile("Save", "/tmp", "x.Q7Config"), "/tmp/x.Q7Config");
    // The hook returns the bare "/tmp" for a folder, so the trailing slash is added by
    // SelectFolder itself.
    EXPECT_EQ(SelectFolder("Folder", "/tmp"), "/tmp/");
    EXPECT_EQ(kinds, (std::vector<FileDialogKind>{FileDialogKind::Open, FileDialogKind::Save,
                                                  FileDialogKind::Folder}));
    SetFileDialogHook(nullptr);
    EXPECT_EQ(GetOpenFile("Open"), "");
}

TEST(Services, OperatingSystemVersionComesFromUname) {
    const OSVersion v = GetOSVersion();
    EXPECT_EQ(v.name, "Linux");
    EXPECT_GT(v.major, 0);
    EXPECT_GE(v.minor, 0);
    EXPECT_GE(v.bugfix, 0);
}

TEST(Services, MissingPicturesAreNull) {
    EXPECT_TRUE(Picture("no-such-picture").isNull());
    EXPECT_TRUE(Picture("../secret").isNull());
    EXPECT_TRUE(Picture("").isNull());
}

TEST(Services, Fonts) {
    ASSERT_GT(FontCount(), 0);
    EXPECT_FALSE(FontName(0).empty());
    EXPECT_EQ(FontName(-1), "");
    // Valid indexes run from 0 to FontCount() - 1; one step outside either end gives an empty
    // name.
    EXPECT_EQ(FontName(FontCount()), "");
}

}  // namespace
