#pragma once
// Small desktop services: message boxes, file dialogs, clipboard, beep, keyboard state,
// fonts, pictures, operating-system version, opening documents.
#include <QImage>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The platform's plain modal message box with an OK button.
void MsgBox(const std::string& text);

// A modal message box with buttons of its own: an icon, the message, an explanation under it (may
// be empty) and the buttons' captions. Return presses `defaultButton`; Escape presses
// `cancelButton`. Returns the index of the button pressed.
enum class BoxIcon { Stop, Caution, Note };
struct ButtonBox {
    BoxIcon icon = BoxIcon::Note;
    std::string text;
    std::string explanation;
    std::vector<std::string> buttons;
    int defaultButton = 0;
    int cancelButton = 0;
};
int MsgBoxWithButtons(const ButtonBox& box);

// File dialogs; an empty result means cancelled. `filter` uses Qt's syntax, such as
// "Configuration files (*.Q7Config)". SelectFolder's `caption` is its title and the caption of
// the button that takes the folder; its result ends with "/".
std::string GetOpenFile(const std::string& title, const std::string& folder = {},
                        const std::string& filter = {});
// With `nameToWrite`, the name chosen is turned into the one the file is written under (an
// extension added, say), and the question whether to replace a file that exists is about that
// name; the result is that name.
std::string GetSaveFile(const std::string& title, const std::string& folder, const std::string& defaultName,
                        const std::function<std::string(const std::string&)>& nameToWrite = {});
std::string SelectFolder(const std::string& caption, const std::string& folder = {});

// Tests replace the message box and the file dialogs with these hooks (an empty function
// restores them). Under the offscreen platform without a hook, a message box is only written
// to standard error and a file dialog returns "" (cancelled), so nothing waits for a user.
void SetMsgBoxHook(std::function<void(const std::string& text)> hook);
// The box with buttons of its own: the hook answers with the index of the button to press. Under
// the offscreen platform without a hook it is written to standard error and answered with its
// default button.
void SetMsgBoxWithButtonsHook(std::function<int(const ButtonBox& box)> hook);
enum class FileDialogKind { Open, Save, Folder };
// nameOrFilter: the filter (Open), the default name (Save) or empty (Folder).
void SetFileDialogHook(std::function<std::string(FileDialogKind kind, const std::string& title,
                                                 const std::string& folder, const std::string& nameOrFilter)>
                           hook);

// A modal box is up while this lives: the message box and file dialogs above, and a dialog a
// caller builds itself (a question with buttons of its own, a file dialog with options). While
// one is up the run does not end by itself, since ending it would close the box before the
// user answered.
class ModalBoxScope {
public:
    ModalBoxScope();
    ~ModalBoxScope();
    ModalBoxScope(const ModalBoxScope&) = delete;
    ModalBoxScope& operator=(const ModalBoxScope&) = delete;
};

// Clipboard text.
std::string ClipboardText();
void SetClipboardText(const std::string& text);

void Beep();

// Keyboard state from the application-wide key recorder (installed by InstallKeyRecorder and
// by the first window). Keys are recognised by their position where the system reports it.
void InstallKeyRecorder();
bool ControlKeyDown();  // the Parts' Command key: Ctrl here
bool ShiftKeyDown();
bool OptionKeyDown();  // Alt
// The Parts' key codes (the original platform's virtual key codes) map to Qt keys here;
// keypad keys carry Qt::KeypadModifier; 0 for an unknown code.
int QtKeyForKeyCode(int keyCode);
bool AsyncKeyDown(int keyCode);
std::string KeyName(int keyCode);
// A key pressed since the last TakeKeyPresses, with Control and Shift as they were held at the
// press: a press and release that both come between two looks at the held keys (a quick tap, a
// macro keypad, a remote desktop) is seen all the same.
struct KeyPress {
    int keyCode = 0;
    bool control = false;
    bool shift = false;
};
// The keys pressed since the last call, oldest first (the newest few); a key's repeats while it
// is held add none, and leaving the program forgets them.
std::vector<KeyPress> TakeKeyPresses();

// Installed font families.
int FontCount();
std::string FontName(int i);

// A picture from the program's resources (":/pictures/<name>.png"); null image when missing.
QImage Picture(const std::string& name);

// Operating system: name and version numbers, such as "Linux" 6 1 0.
struct OSVersion {
    std::string name;
    int major = 0, minor = 0, bugfix = 0;
};
OSVersion GetOSVersion();

// Opens a document or URL with the desktop's default application (never through a shell).
// When the system has no program for it, a message box says so, naming the file with its path
// (or the address), so the user can open it by hand; the result is then false.
bool OpenDocument(const std::string& path);
bool OpenUrl(const std::string& url);

}  // namespace platform
