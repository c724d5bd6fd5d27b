#pragma once

#include "app/MainWindow.h"
#include "gui/internetscan/InternetScanWindow.h"

// The internet-scan window wired to a main window the way the program wires it.
inline InternetScanHost hostOf(MainWindow& mainWindow) {
    return {mainWindow.mainText(), mainWindow.remembered(),
            [&mainWindow] { mainWindow.runFromToolbar(&MainWindow::startScan); }};
}
