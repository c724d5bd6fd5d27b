#include "AboutWindow.h"
#include "FolderScanWindow.h"
#include "InternetScanWindow.h"
#include "MainWindow.h"
#include "MemoryHints.h"
#include "Startup.h"

#include <QApplication>
#include <QMetaObject>

int main(int argc, char** argv) {
    ravelin::memory::tuneAllocator();
    QApplication app(argc, argv);
    ravelin::setUpApplication(QCoreApplication::applicationDirPath());

    // Created in this order and kept until the end.
    TForm1 form1;
    TForm2 form2(&form1);
    TForm3 form3(&form1, {form1.mainText(), form1.remembered(), [&form1] { form1.SpeedButton4Click(); }});
    TForm5 form5(&form1, form1.mainText(), form1.collector());
    form1.setWindows(&form2, &form3, &form5);

    form1.show();
    // The desktop's "Open with" hands documents over as arguments; they arrive the way
    // dropped files do, once the window is up.
    const QStringList documents = QApplication::arguments().mid(1);
    if (!documents.isEmpty())
        QMetaObject::invokeMethod(
            &form1, [&form1, documents] { form1.FormDropFiles(documents); }, Qt::QueuedConnection);
    return app.exec();
}
