/*
 * Builds a titled folder scan dialog parented to the main window.
 */
#include "Unit5.h"

#include "Unit1.h"

TForm5::TForm5(TForm1& main) : QDialog(&main), main_(main) { setWindowTitle(QStringLiteral("Сканирование папки")); }
