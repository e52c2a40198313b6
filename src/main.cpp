// Q7 Zadovuv: the maintenance utility for the Norvail Q7 transceiver.
#include <QApplication>

#include "app/App.h"
#include "app/SignalQuit.h"

int main(int argc, char** argv) {
    // Before the toolkit has anything to say: nothing it says may wait on standard error.
    SignalQuit::TakeToolkitMessages();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("Q7 Zadovuv");
    QApplication::setOrganizationName("Norvail");
    QApplication::setApplicationVersion(Q7_VERSION);
    return App::Main();
}
