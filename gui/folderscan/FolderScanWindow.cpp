/*
 * Shows a small fixed-size dialog in which a folder is picked and its documents are scanned, and
 * acts as the host of that scan. startScan() passes the dialog itself to RunFolderScan as its
 * FolderScanHooks, so the scan reads the folder field and reports files, count and state through
 * the overrides below. The scan runs inside the button's click handler, and pending events are
 * handled from yield(), so other handlers can run in the middle of startScan(). running_ and
 * closeRequested_ cover that case: a close asked for in mid-run is put off until the run has
 * ended.
 */
#include "gui/folderscan/FolderScanWindow.h"

#include "gui/common/ErrorReport.h"
#include "gui/common/FileDialog.h"
#include "gui/common/Icons.h"
#include "gui/common/MessageBox.h"
#include "gui/common/WindowFocus.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace ravelin;

namespace {
// The folder browser's instruction, also what the "..." button is called.
const QString kChooseFolder = QStringLiteral("Выберите папку для сканирования...");
} // namespace

FolderScanWindow::FolderScanWindow(QWidget* owner, MainText& mainText, AddressCollector& collector)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      mainText_(mainText), collector_(collector) {
    setWindowTitle(QStringLiteral("Сканирование папки"));
    // The children are placed by hand inside this size, so the two change together: the status bar
    // starts at 220 and is 20 high, which ends exactly at 240.
    setFixedSize(287, 240);
    namespace name = objectNames::folderScanWindow;

    folderPicture = new QLabel(this);
    folderPicture->setObjectName(name::folderPicture);
    folderPicture->setGeometry(8, 8, 32, 32);
    folderPicture->setPixmap(programIcon(QStringLiteral("folder")).pixmap(32, 32));

    instructions = new QLabel(QStringLiteral("Выберите папку и нажмите на кнопку \"Начать\""), this);
    instructions->setObjectName(name::instructions);
    instructions->setGeometry(48, 8, 231, 32);
    instructions->setWordWrap(true);

    folderCaption = new QLabel(QStringLiteral("Путь к папке:"), this);
    folderCaption->setObjectName(name::folderCaption);
    folderCaption->setGeometry(8, 44, 271, 16);

    folderField = new QLineEdit(this);
    folderField->setObjectName(name::folderField);
    // Text gets in through FolderFieldText alone, which ends it in a separator; RunFolderScan
    // relies on that when it joins folder() and a file name.
    folderField->setReadOnly(true);
    folderField->setGeometry(8, 62, 240, 22);
    folderField->setAccessibleName(folderCaption->text());

    chooseFolderButton = new QPushButton(QStringLiteral("..."), this);
    chooseFolderButton->setObjectName(name::chooseFolderButton);
    chooseFolderButton->setGeometry(252, 61, 27, 24);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one.
    chooseFolderButton->setAutoDefault(false);
    chooseFolderButton->setAccessibleName(kChooseFolder);
    connect(chooseFolderButton, &QPushButton::clicked, this, &FolderScanWindow::chooseFolder);

    fileGroup = new QGroupBox(QStringLiteral("Список найденных файлов:"), this);
    fileGroup->setObjectName(name::fileGroup);
    fileGroup->setGeometry(8, 90, 271, 94);
    fileList = new QListWidget(fileGroup);
    fileList->setObjectName(name::fileList);
    fileList->setAccessibleName(fileGroup->title());
    auto* groupLayout = new QVBoxLayout(fileGroup);
    groupLayout->setContentsMargins(6, 4, 6, 6);
    groupLayout->addWidget(fileList);

    startButton = new QPushButton(QStringLiteral("Начать"), this);
    startButton->setObjectName(name::startButton);
    startButton->setGeometry(8, 190, 75, 25);
    startButton->setAutoDefault(false);
    connect(startButton, &QPushButton::clicked, this, &FolderScanWindow::startScan);

    runningLabel = new QLabel(QStringLiteral("Состояние:   Поиск Email ...."), this);
    runningLabel->setObjectName(name::runningLabel);
    runningLabel->setGeometry(90, 190, 189, 25);
    QFont bold = runningLabel->font();
    bold.setBold(true);
    runningLabel->setFont(bold);
    QPalette red = runningLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    runningLabel->setPalette(red);
    // A child not hidden explicitly would appear together with the dialog; setRunIndicators()
    // shows this one.
    runningLabel->hide();

    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, 220, 287, 20);
    counterLabel = new QLabel(QStringLiteral("Найдено файлов: 0"), statusBar_);
    counterLabel->setObjectName(name::counterLabel);
    statusBar_->addWidget(counterLabel, 1);
}

void FolderScanWindow::chooseFolder() {
    runCommand(this, [&] {
        // Cancelling the folder dialog yields an empty text, so it also clears a folder chosen
        // earlier.
        folderField->setText(FolderFieldText(FileDialog::getExistingDirectory(this, kChooseFolder)));
    });
}

void FolderScanWindow::startScan() {
    runCommand(this, [&] { RunFolderScan(*this, mainText_, collector_); });
    // RunFolderScan's guard has reset running_ by now. The flag is cleared before closing, or the
    // next run after reopening would close the window by itself.
    if (closeRequested_) {
        closeRequested_ = false;
        QDialog::reject();
    }
}

void FolderScanWindow::reject() {
    // Closing in mid-run would hand the main window back while the run still appends to
    // its list: the close box and Esc are kept until the run is over.
    if (running_) {
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

// The keyboard starts on the folder button until a folder is chosen, then on "Начать".
void FolderScanWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    takeFocusOnceShown(this, [this]() -> QWidget* {
        return folderField->text().isEmpty() ? chooseFolderButton : startButton;
    });
}

QString FolderScanWindow::folder() const {
    return folderField->text();
}

void FolderScanWindow::setFiles(const QStringList& names) {
    fileList->clear();
    fileList->addItems(names);
}

void FolderScanWindow::selectFirstFile() {
    // RunFolderScan calls this before it checks for an empty result, so the list may have no rows.
    if (fileList->count() > 0)
        fileList->setCurrentRow(0);
}

void FolderScanWindow::setStatusText(const QString& text) {
    counterLabel->setText(text);
}

// Disabling the start button keeps a click handled during yield() from starting a second run
// inside the first; running_ makes reject() wait.
void FolderScanWindow::setRunIndicators(bool running) {
    running_ = running;
    startButton->setEnabled(!running);
    runningLabel->setVisible(running);
}

void FolderScanWindow::warningBox(const QString& text) {
    MessageBox::warning(this, text);
}

void FolderScanWindow::yield() {
    // User input is handled here too, not just repainting, so a click, Esc or the close box can
    // call back into this window before the scan goes on.
    QCoreApplication::processEvents();
}
