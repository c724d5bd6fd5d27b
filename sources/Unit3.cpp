/*
 * Builds a titled dialog parented to the main window.
 */
#include "Unit3.h"

#include "Unit1.h"

TForm3::TForm3(TForm1& main) : QDialog(&main), main_(main) {
    setWindowTitle(QStringLiteral("Сканирование в интернете"));
}
