#pragma once

#include "InternetScanWindow.h"
#include "MainWindow.h"

// The internet-scan window wired to a main window the way the program wires it.
inline InternetScanHost hostOf(TForm1& form1) {
    return {form1.mainText(), form1.remembered(), [&form1] { form1.SpeedButton4Click(); }};
}
