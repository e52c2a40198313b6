#pragma once
// Small desktop services: message boxes, file dialogs, clipboard, beep, keyboard state,
// fonts, pictures, operating-system version, opening documents.
#include <QImage>
#include <string>
#include <vector>

namespace platform {

// The platform's plain modal message box with an OK button.
void MsgBox(const std::string& text);

// File dialogs; an empty result means cancelled.
std::string GetOpenFile(const std::string& title, const std::string& folder = {}, const std::string& filter = {});
std::string GetSaveFile(const std::string& title, const std::string& folder, const std::string& defaultName);
std::string SelectFolder(const std::string& title, const std::string& folder = {});

// Clipboard text.
std::string ClipboardText();
void SetClipboardText(const std::string& text);

void Beep();

// Keyboard state from the application-wide key recorder (installed by InstallKeyRecorder).
void InstallKeyRecorder();
bool ControlKeyDown();  // the Parts' Command key: Ctrl here
bool ShiftKeyDown();
bool OptionKeyDown();   // Alt
// The Parts' key codes (the original platform's virtual key codes) map to Qt keys here.
int QtKeyForKeyCode(int keyCode);
bool AsyncKeyDown(int keyCode);
std::string KeyName(int keyCode);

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
bool OpenDocument(const std::string& path);
bool OpenUrl(const std::string& url);

}  // namespace platform
