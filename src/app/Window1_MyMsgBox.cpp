#include "ui/dialogs/MyMsgBoxWin.h"
#include "ui/mainwindow/Window1.h"

// Shows the text in the program's message window and returns at once; a second call
// while the window is open replaces its text.
void Window1::MyMsgBox(const std::string& text) {
    MyMsgBoxWin* box = MyMsgBoxWin::Instance();
    box->MyMsgBoxText->SetText(text);
    box->Show();
}
