#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit5.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ravelin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Ravelin"));

    // Created in this order and kept until the end.
    TForm1 form1;
    TForm2 form2(&form1);
    TForm3 form3(form1);
    TForm5 form5(form1);
    form1.setWindows(&form2, &form3, &form5);

    form1.show();
    return app.exec();
}
