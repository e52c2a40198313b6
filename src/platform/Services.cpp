/*
 * Gives the rest of the program its desktop services: message boxes, file dialogs, clipboard,
 * fonts, pictures, the system version and opening documents or pages. Each box or dialog call
 * first looks for an installed hook and lets it answer; with none, it gives a fixed result on the
 * offscreen platform, and otherwise shows a modal Qt dialog. Strings are converted with qs and ss
 * where they pass into and out of Qt. The hooks are process-wide state, so one set through a
 * setter serves every later call until it is replaced.
 */
#include "platform/Services.h"

#include <sys/utsname.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cstdio>

#include "platform/Internal.h"
#include "platform/Window.h"

namespace platform {

using detail::qs;
using detail::ss;

namespace {

// A function-local static is built on first use, so a hook can be set even while other globals are
// still being constructed.
std::function<void(const std::string&)>& msgBoxHook() {
    static std::function<void(const std::string&)> h;
    return h;
}

std::function<int(const ButtonBox&)>& buttonBoxHook() {
    static std::function<int(const ButtonBox&)> h;
    return h;
}

using FileHook =
    std::function<std::string(FileDialogKind, const std::string&, const std::string&, const std::string&)>;
// The hook's last argument depends on the kind: the filter for Open, the default name for Save, an
// empty string for Folder.
FileHook& fileHook() {
    static FileHook h;
    return h;
}

bool offscreen() { return QGuiApplication::platformName() == "offscreen"; }

// An empty path stays empty: adding the slash would turn "nothing chosen" into the root directory.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace

// Passing an empty function takes the hook out again, since callers test it before use.
void SetMsgBoxHook(std::function<void(const std::string& text)> hook) { msgBoxHook() = std::move(hook); }
void SetMsgBoxWithButtonsHook(std::function<int(const ButtonBox& box)> hook) {
    buttonBoxHook() = std::move(hook);
}
void SetFileDialogHook(FileHook hook) { fileHook() = std::move(hook); }

void MsgBox(const std::string& text) {
    if (msgBoxHook()) {
        auto hook = msgBoxHook();  // a copy: the hook may replace itself
        hook(text);
        return;
    }
    // The cast also gives null when there is no application object at all. Widgets need a
    // QApplication, and offscreen nobody could press OK, so exec() would wait for ever; the text
    // goes to stderr instead.
    if (offscreen() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "q7 message: %s\n", text.c_str());
        return;
    }
    ModalBoxScope up;
    // No parent widget: a box that belonged to a window would go with it, and the box stays until
    // the user's answer. It stands over the window all the same.
    QMessageBox box;
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(qs(text));
    box.setStandardButtons(QMessageBox::Ok);
    // This has to come before exec(), which returns only once the box is closed.
    Window::OwnBox(&box);
    box.exec();
}

int MsgBoxWithButtons(const ButtonBox& box) {
    const int count = int(box.buttons.size());
    // An index outside the list becomes 0: with two buttons, -1 and 5 both give the first. The
    // hook's answer and both button fields of the box go through it.
    auto valid = [count](int i) { return i >= 0 && i < count ? i : 0; };
    if (buttonBoxHook()) {
        auto hook = buttonBoxHook();  // a copy: the hook may replace itself
        return valid(hook(box));
    }
    // Without buttons there is nothing to choose, and the lookups further down would index an
    // empty vector. A hook still gets to see such a box.
    if (count == 0) return 0;
    if (offscreen() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "q7 message: %s\n", box.text.c_str());
        // Nobody can answer here, so the default button counts as pressed.
        return valid(box.defaultButton);
    }
    ModalBoxScope up;
    const QMessageBox::Icon icon = box.icon == BoxIcon::Stop      ? QMessageBox::Critical
                                   : box.icon == BoxIcon::Caution ? QMessageBox::Warning
                                                                  : QMessageBox::Information;
    QMessageBox dialog(icon, QCoreApplication::applicationName(), qs(box.text), QMessageBox::NoButton);
    if (!box.explanation.empty()) dialog.setInformativeText(qs(box.explanation));
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < count; ++i) {
        const QMessageBox::ButtonRole role =
            i == valid(box.cancelButton) ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons.push_back(dialog.addButton(qs(box.buttons[size_t(i)]), role));
    }
    dialog.setDefaultButton(buttons[size_t(valid(box.defaultButton))]);
    // Escape and closing the window both count as this button.
    dialog.setEscapeButton(buttons[size_t(valid(box.cancelButton))]);
    Window::OwnBox(&dialog);
    dialog.exec();
    // The pressed button is found by its pointer, because the layout may order buttons by role and
    // differ from the caller's list.
    for (int i = 0; i < count; ++i)
        if (dialog.clickedButton() == buttons[size_t(i)]) return i;
    return valid(box.cancelButton);
}

namespace {

// Qt's file dialog, standing over the window it concerns (without a parent widget, as the message
// box); "" when cancelled. An `action` caption replaces the one of the button that takes the choice.
QString RunFileDialog(const std::string& title, const QString& start, const std::string& filter,
                      QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                      bool confirmOverwrite = true, const std::string& action = {}) {
    QFileDialog dialog(nullptr, qs(title), start, qs(filter));
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (!action.empty()) dialog.setLabelText(QFileDialog::Accept, qs(action));
    if (mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Window::OwnBox(&dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

// Whether the file `name` that exists may be replaced; over the window it concerns.
bool AskReplace(const std::string& title, const QString& name) {
    QMessageBox question(QMessageBox::Question, qs(title),
                         QString("\"%1\" already exists. Do you want to replace it?").arg(name),
                         QMessageBox::Yes | QMessageBox::Cancel);
    question.setDefaultButton(QMessageBox::Cancel);
    Window::OwnBox(&question);
    // Anything but Yes, Escape included, leaves the existing file alone.
    return question.exec() == QMessageBox::Yes;
}

}  // namespace

std::string GetOpenFile(const std::string& title, const std::string& folder, const std::string& filter) {
    if (fileHook()) return fileHook()(FileDialogKind::Open, title, folder, filter);
    if (offscreen()) return {};
    ModalBoxScope up;
    return ss(RunFileDialog(title, qs(folder), filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen));
}

// nameToWrite turns the chosen name into the one really written, by adding an extension for
// instance, and the result is that final path. With a hook the name is converted too, but no
// question about replacing is asked.
std::string GetSaveFile(const std::string& title, const std::string& folder, const std::string& defaultName,
                        const std::function<std::string(const std::string&)>& nameToWrite) {
    if (fileHook()) {
        const std::string chosen = fileHook()(FileDialogKind::Save, title, folder, defaultName);
        return chosen.empty() || !nameToWrite ? chosen : nameToWrite(chosen);
    }
    if (offscreen()) return {};
    // Lives through the whole loop below, so it spans the dialog, the question and a dialog shown
    // again.
    ModalBoxScope up;
    QString start = qs(folder);
    if (!defaultName.empty()) start = QDir(start).filePath(qs(defaultName));
    if (!nameToWrite)
        return ss(RunFileDialog(title, start, {}, QFileDialog::AnyFile, QFileDialog::AcceptSave));
    for (;;) {
        // The dialog's own question would be about the name as typed; the file is written under
        // the name made from it, so that is the one asked about.
        const QString chosen =
            RunFileDialog(title, start, {}, QFileDialog::AnyFile, QFileDialog::AcceptSave, false);
        if (chosen.isEmpty()) return {};
        const std::string path = nameToWrite(ss(chosen));
        const QFileInfo info(qs(path));
        if (!info.exists() || AskReplace(title, info.fileName())) return path;
        // After a refusal the dialog opens again at the converted name; cancelling it there ends
        // the loop.
        start = qs(path);
    }
}

// A chosen folder comes back with one slash at its end, from the hook as well: "/tmp/x" gives
// "/tmp/x/", while "/" stays as it is. The caption also labels the button that accepts the choice.
std::string SelectFolder(const std::string& caption, const std::string& folder) {
    std::string r;
    if (fileHook())
        r = fileHook()(FileDialogKind::Folder, caption, folder, {});
    else if (!offscreen()) {
        ModalBoxScope up;
        r = ss(RunFileDialog(caption, qs(folder), {}, QFileDialog::Directory, QFileDialog::AcceptOpen, true,
                             caption));
    }
    return r.empty() ? r : withSlash(r);
}

std::string ClipboardText() {
    QClipboard* c = QGuiApplication::clipboard();
    return c ? ss(c->text()) : std::string();
}

void SetClipboardText(const std::string& text) {
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(qs(text));
}

void Beep() { QApplication::beep(); }

namespace {
const QStringList& fontFamilies() {
    // Read once and kept, so an index checked against FontCount() names the same family for the
    // whole run. Fonts installed later do not appear.
    static QStringList families = QFontDatabase::families();
    return families;
}
}  // namespace

int FontCount() { return int(fontFamilies().size()); }

std::string FontName(int i) {
    const QStringList& f = fontFamilies();
    return i >= 0 && i < f.size() ? ss(f.at(i)) : std::string();
}

QImage Picture(const std::string& name) {
    // A slash is refused so that a name cannot lead out of the pictures directory in the
    // resources; the caller gets a null image.
    if (name.empty() || name.find('/') != std::string::npos) return QImage();
    return QImage(":/pictures/" + qs(name) + ".png");
}

OSVersion GetOSVersion() {
    OSVersion v;
    struct utsname u {};
    if (uname(&u) != 0) {
        v.name = "Linux";
        return v;
    }
    v.name = u.sysname;
    // "6.1.0-18-amd64": up to three numbers, each ending at the first non-digit.
    int* parts[3] = {&v.major, &v.minor, &v.bugfix};
    const char* p = u.release;
    for (int i = 0; i < 3; ++i) {
        if (*p < '0' || *p > '9') break;
        long n = 0;
        while (*p >= '0' && *p <= '9') {
            // Digits are added only while n is below 100000, so it never passes 999999 and fits an
            // int. The rest are skipped: "1234567" gives 123456.
            if (n < 100000) n = n * 10 + (*p - '0');
            ++p;
        }
        *parts[i] = int(n);
        // Without a dot the remaining parts keep their initial values: "6.1-rc2" sets 6 and 1 and
        // leaves bugfix alone.
        if (*p != '.') break;
        ++p;
    }
    return v;
}

namespace {

// The desktop hands the URL to a program of its own; without one (no launcher, no desktop) the
// user is told what could not be opened and where it is.
bool openOrTell(const QUrl& url) {
    if (QDesktopServices::openUrl(url)) return true;
    if (url.isLocalFile()) {
        const QString path = QDir::toNativeSeparators(QDir::cleanPath(url.toLocalFile()));
        MsgBox("No program was found to open the file \"" + ss(QFileInfo(path).fileName()) +
               "\". You can open it by hand; it is here:\n\n" + ss(path));
    } else {
        MsgBox("No program was found to open the page " + ss(url.toString()) +
               ". You can open it by hand in your web browser.");
    }
    return false;
}

}  // namespace

// False can come with or without a message: an empty path fails silently, while a failed launch
// has already been reported by openOrTell.
bool OpenDocument(const std::string& path) {
    if (path.empty()) return false;
    return openOrTell(QUrl::fromLocalFile(qs(path)));
}

bool OpenUrl(const std::string& url) {
    // Strict mode makes a malformed address invalid instead of having Qt repair it, so it is
    // turned down here without a message.
    const QUrl u(qs(url), QUrl::StrictMode);
    if (!u.isValid()) return false;
    return openOrTell(u);
}

}  // namespace platform
