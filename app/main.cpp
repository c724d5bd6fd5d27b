#include "app/MainWindow.h"
#include "app/Startup.h"
#include "base/MemoryHints.h"
#include "gui/about/AboutWindow.h"
#include "gui/folderscan/FolderScanWindow.h"
#include "gui/internetscan/InternetScanWindow.h"

#include <QApplication>
#include <QMetaObject>

int main(int argc, char** argv) {
    ravelin::memory::tuneAllocator();
    QApplication app(argc, argv);
    ravelin::setUpApplication(QCoreApplication::applicationDirPath());

    // Created in this order and kept until the end.
    MainWindow mainWindow;
    AboutWindow about(&mainWindow);
    InternetScanWindow internetScan(&mainWindow,
                                    {mainWindow.mainText(), mainWindow.remembered(),
                                     [&mainWindow] { mainWindow.runFromToolbar(&MainWindow::startScan); }});
    FolderScanWindow folderScan(&mainWindow, mainWindow.mainText(), mainWindow.collector());
    mainWindow.setWindows(&about, &internetScan, &folderScan);

    mainWindow.show();
    // The desktop's "Open with" hands documents over as arguments; they arrive the way
    // dropped files do, once the window is up.
    const QStringList documents = QApplication::arguments().mid(1);
    if (!documents.isEmpty())
        QMetaObject::invokeMethod(
            &mainWindow, [&mainWindow, documents] { mainWindow.loadDocuments(documents); },
            Qt::QueuedConnection);
    return app.exec();
}
