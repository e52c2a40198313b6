// Main-window operations whose real bodies come with the firmware update code.
#include <QFileInfo>
#include <cstdio>

#include "app/Globals.h"
#include "ui/mainwindow/Window1.h"
