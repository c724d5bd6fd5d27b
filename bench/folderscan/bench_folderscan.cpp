// The folder scan over 10,000 documents (copies of the system's copyright files), run
// through the real main and folder windows on the offscreen platform, both shown, so
// that every yield paints what changed. Prints two ratios:
//  - the cost of the last 1,000 documents against the first 1,000 (should stay flat);
//  - the whole run against reading the same files and extracting their addresses.
#include "app/MainWindow.h"
#include "gui/addresses/AddressStrings.h"
#include "gui/common/FileDialog.h"
#include "gui/common/MessageBox.h"
#include "gui/folderscan/FolderScanWindow.h"
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainText.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace ravelin;

namespace {

// A smaller count can be given on the command line for profiling.
int kDocuments = 10000;
int kSlice = 1000;

QStringList copyrightFiles() {
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share/doc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next() + QStringLiteral("/copyright");
        if (QFileInfo(path).isFile())
            files << path;
    }
    files.sort();
    return files;
}

double seconds(qint64 ns) {
    return double(ns) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::atoi(argv[1]) >= 10) {
        kDocuments = std::atoi(argv[1]);
        kSlice = kDocuments / 10;
    }

    const QStringList sources = copyrightFiles();
    if (sources.isEmpty()) {
        std::fprintf(stderr, "no /usr/share/doc/*/copyright files to copy\n");
        return 1;
    }
    QTemporaryDir folder;
    qint64 bytes = 0;
    for (int i = 0; i < kDocuments; ++i) {
        const QString source = sources.at(i % sources.size());
        const QString target = folder.filePath(QStringLiteral("doc%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!QFile::copy(source, target)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
            return 1;
        }
        bytes += QFileInfo(target).size();
    }
    std::printf("%d documents, %.1f MB, copied from %lld copyright files\n", kDocuments, double(bytes) / 1e6,
                static_cast<long long>(sources.size()));

    // Reference: read every document as the scan does and extract its addresses.
    QStringList names;
    ListFolderDocuments(folder.path() + u'/', names);
    QElapsedTimer timer;
    timer.start();
    qsizetype referenceMatches = 0;
    {
        MainText text;
        for (const QString& name : std::as_const(names)) {
            LoadDocument(text, folder.path() + u'/' + name);
            referenceMatches += ExtractAddressStrings(QStringView(text.plainText())).size();
        }
    }
    const qint64 reference = timer.nsecsElapsed();

    // The run, through the windows.
    MessageBox::setTestMode(true);
    FileDialog::setTestMode(true);
    QTemporaryDir settings;
    MainWindow mainWindow(nullptr, MainWindow::Locations{settings.path(), settings.path()});
    FolderScanWindow folderScan(&mainWindow, mainWindow.mainText(), mainWindow.collector());
    mainWindow.show();
    folderScan.show();
    QCoreApplication::processEvents();
    FileDialog::setNextFileName(folder.path());
    folderScan.chooseFolder();

    std::vector<qint64> loaded; // when each document replaced the main text
    loaded.reserve(kDocuments + 1);
    QObject::connect(&mainWindow.mainText(), &MainText::reset,
                     [&] { loaded.push_back(timer.nsecsElapsed()); });
    std::printf("scanning...\n");
    std::fflush(stdout);
    timer.restart();
    folderScan.startScan();
    const qint64 run = timer.nsecsElapsed();
    loaded.push_back(run);

    const qsizetype rows = mainWindow.collector().foundAddresses().size();
    if (static_cast<int>(loaded.size()) != kDocuments + 1 || rows != referenceMatches ||
        !MessageBox::shown().empty()) {
        std::fprintf(stderr, "the run did not complete: %zu documents, %lld of %lld rows, %zu boxes\n",
                     loaded.size() - 1, static_cast<long long>(rows),
                     static_cast<long long>(referenceMatches), MessageBox::shown().size());
        return 1;
    }
    const qint64 first = loaded[kSlice] - loaded[0];
    const qint64 last = loaded[kDocuments] - loaded[kDocuments - kSlice];
    std::printf("read and extract: %.2f s; folder scan: %.2f s; %lld rows listed\n", seconds(reference),
                seconds(run), static_cast<long long>(rows));
    std::printf("first %d documents: %.3f s; last %d: %.3f s\n", kSlice, seconds(first), kSlice,
                seconds(last));
    const double flatness = double(last) / double(first);
    const double overhead = double(run) / double(reference);
    const bool flat = flatness <= 1.5;
    const bool cheap = overhead <= 3.0;
    std::printf("ratio last/first %d documents: %.2fx (limit 1.5x) %s\n", kSlice, flatness,
                flat ? "ok" : "DOES NOT HOLD");
    std::printf("ratio folder scan / read and extract: %.2fx (limit 3x) %s\n", overhead,
                cheap ? "ok" : "DOES NOT HOLD");
    return flat && cheap ? 0 : 1;
}
