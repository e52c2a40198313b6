// Q7 Zadovuv: the maintenance utility for the Norvail Q7 transceiver.
#include <QApplication>

#include "app/App.h"

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("Q7 Zadovuv");
    QApplication::setOrganizationName("Norvail");
    QApplication::setApplicationVersion(Q7_VERSION);
    return App::Main();
}
