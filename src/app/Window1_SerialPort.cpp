// The serial port: the port menu of the Port tab, the start-up opening of the stored port and
// the hidden manual port entry. Only these, the user's test of the link and "Check Revisions
// Now" (which open the chosen port when it is closed) and the shutdown open or close the port,
// and none of them does while a radio operation holds it.
#include <vector>

#include "app/Globals.h"
#include "platform/Services.h"
#include "radio/RadioLink.h"
#include "ui/mainwindow/Window1.h"

namespace {

// The port behind each row of the port menu, kept with the row: a choice opens the port the
// row showed, even when the system's list has changed since the menu was filled.
std::vector<platform::SerialPortInfo> gMenuPorts;

// Which of the Port tab's controls chose the port last. Until the user chooses, the stored name
// does. The manual entry's port stays chosen until a choice in the menu; clearing the manual
// entry leaves no port chosen until a new choice.
enum class Chooser { Stored, Menu, Manual, Left };
Chooser gChooser = Chooser::Menu;
std::string gManualName;

// Set while a refused change is being put back, so the put-back is not taken as a new choice.
bool gPuttingBack = false;

template <class Fn>
void PutBack(Fn fn) {
    gPuttingBack = true;
    fn();
    gPuttingBack = false;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void FillMenu(Window1& w, const std::vector<platform::SerialPortInfo>& ports) {
    gMenuPorts = ports;
    if (!w.SerialPortMenu) return;
    for (const auto& p : ports) w.SerialPortMenu->AddRow(p.name);
}

// The listed port of that name, ignoring case; the last of several, as start-up takes it.
bool FindListedPort(const std::string& name, platform::SerialPortInfo& found) {
    bool any = false;
    for (const auto& p : platform::ListSerialPorts())
        if (SameName(p.name, name)) {
            found = p;
            any = true;
        }
    return any;
}

// The device path for a name typed in the manual port field: a listed port of that name, or
// the text itself as a device path.
std::string PathForName(const std::string& name) {
    for (const auto& p : platform::ListSerialPorts())
        if (SameName(p.name, name) || p.path == name) return p.path;
    return name;
}

// The manual entry's port: closed, set and opened; it stays the chosen port even when it does
// not open.
void OpenManualPort(Window1& w, const std::string& name) {
    gChooser = Chooser::Manual;
    gManualName = name;
    w.Serial1.Close();
    // No radio has answered on the new port yet.
    w.EndRadioTitle();
    if (!w.Serial1.Open(PathForName(name))) platform::MsgBox("Unable to open serial port " + name);
}

// The manual entry closes the port: the user has left it, and nothing opens it again by itself.
void LeavePort(Window1& w) {
    gChooser = Chooser::Left;
    w.Serial1.Close();
    w.EndRadioTitle();
}

}  // namespace

void Window1::OpenStoredPort() {
    const std::vector<platform::SerialPortInfo> ports = platform::ListSerialPorts();
    Serial1.SetRTS(false);
    gChooser = Chooser::Stored;
    if (SerialPortMenu) SerialPortMenu->DeleteAllRows();
    FillMenu(*this, ports);
    for (size_t i = 0; i < ports.size(); ++i)
        if (SameName(ports[i].name, m_PortName)) m_Port = static_cast<int64_t>(i);  // the last match wins

    if (ports.empty()) {
        platform::Beep();
        platform::MsgBox("System has no serial ports!  No way to communicate with Q7!");
    }
    if (m_Port >= 0 && m_Port < static_cast<int64_t>(ports.size())) {
        const platform::SerialPortInfo& port = ports[static_cast<size_t>(m_Port)];
        // A modem is never opened by itself; choosing it in the menu opens it.
        if (!SameName(port.name, "modem")) {
            if (!Serial1.Open(port.path)) {
                platform::Beep();
                platform::MsgBox("Error opening serial port");
            }
        }
    }
    // Start-up is under way, so the menu's change handling leaves this selection alone.
    if (SerialPortMenu) SerialPortMenu->SetListIndex(static_cast<int>(m_Port));
}

void Window1::SerialPortMenu_Change() {
    if (Globals::mstartup || !SerialPortMenu || gPuttingBack) return;
    RadioLink::Hold lock;
    if (!lock.Held()) {
        // The menu goes back to the port that stays open.
        PutBack([this] { SerialPortMenu->SetListIndex(static_cast<int>(m_Port)); });
        return;
    }
    const int row = SerialPortMenu->ListIndex();
    if (row < 0 || row >= static_cast<int>(gMenuPorts.size())) return;
    const platform::SerialPortInfo port = gMenuPorts[static_cast<size_t>(row)];
    m_Port = row;
    m_PortName = port.name;
    gChooser = Chooser::Menu;
    Serial1.Close();
    // No radio has answered on the new port yet, even when it is the one just closed.
    EndRadioTitle();
    // The choice stays in force even when the port does not open: the next start tries it.
    if (!Serial1.Open(port.path)) platform::MsgBox("Unable to open serial port " + port.name);
}

void Window1::SerialPortMenu_Close() {
    if (SerialPortMenu) m_Port = SerialPortMenu->ListIndex();
}

void Window1::RefreshPortButton_Action() {
    if (!SerialPortMenu) return;
    RadioLink::Hold lock;
    if (!lock.Held()) return;
    // Emptying and refilling the menu is never taken as a choice of port, whatever the menu
    // raises meanwhile; the open port stays as it is.
    const bool wasStartup = Globals::mstartup;
    Globals::mstartup = true;
    SerialPortMenu->DeleteAllRows();
    FillMenu(*this, platform::ListSerialPorts());
    Globals::mstartup = wasStartup;
    // A port whose device has gone is named no longer.
    Serial1_Disconnected();
}

void Window1::PortCheck_Action() {
    if (!PortCheck || !PortField || gPuttingBack) return;
    RadioLink::Hold lock;
    if (!lock.Held()) {
        PutBack([this] { PortCheck->SetValue(!PortCheck->Value()); });
        return;
    }
    if (PortCheck->Value() && !Globals::mstartup) {
        const std::string name = PortField->Text();
        if (name.empty()) return;
        OpenManualPort(*this, name);
    } else {
        LeavePort(*this);
    }
}

void Window1::PortField_TextChange() { bPortFieldChange = true; }

void Window1::PortField_LostFocus() {
    if (!bPortFieldChange || !PortCheck || !PortField) return;
    // Refused, the edit stays pending and takes effect when the field next loses the focus.
    RadioLink::Hold lock;
    if (!lock.Held()) return;
    if (PortCheck->Value() && !Globals::mstartup) {
        const std::string name = PortField->Text();
        if (name.empty()) return;  // the edit stays pending
        OpenManualPort(*this, name);
        bPortFieldChange = false;
    } else {
        LeavePort(*this);
        bPortFieldChange = false;
    }
}

std::string Window1::PortNameOf(const std::string& path) {
    for (const auto& p : platform::ListSerialPorts())
        if (p.path == path) return p.name;
    // A device that went away is listed no more: the menu's row still names it.
    for (const auto& p : gMenuPorts)
        if (p.path == path) return p.name;
    static const std::string dev = "/dev/";
    return path.size() > dev.size() && path.compare(0, dev.size(), dev) == 0 ? path.substr(dev.size()) : path;
}

Window1::ChosenPort Window1::OpenChosenPort(std::string& name) {
    if (Serial1.IsOpen()) return ChosenPort::Open;
    platform::SerialPortInfo port;
    switch (gChooser) {
        case Chooser::Left:
            return ChosenPort::NoneChosen;
        case Chooser::Manual:
            // Looked up again: the named adapter may have been plugged in since.
            port = {gManualName, PathForName(gManualName)};
            break;
        case Chooser::Stored:
        case Chooser::Menu: {
            // The row the menu shows: after a refresh it shows none until the user chooses again.
            const int row = SerialPortMenu ? SerialPortMenu->ListIndex() : -1;
            if (row >= 0 && row < static_cast<int>(gMenuPorts.size())) {
                port = gMenuPorts[static_cast<size_t>(row)];
                break;
            }
            if (gChooser == Chooser::Menu || m_PortName.empty()) return ChosenPort::NoneChosen;
            // Nothing chosen since start-up: the stored port, looked up again, for its adapter
            // may have been plugged in since.
            if (!FindListedPort(m_PortName, port)) {
                name = m_PortName;
                return ChosenPort::NotConnected;
            }
            break;
        }
    }
    name = port.name;
    // A port named "modem" is opened too: this is the user asking for the port they chose.
    return Serial1.Open(port.path) ? ChosenPort::Open : ChosenPort::OpenFailed;
}
