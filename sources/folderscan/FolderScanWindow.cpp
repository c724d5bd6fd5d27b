/*
 * Builds the folder scan dialog and serves as the hooks through which RunFolderScan reads the
 * folder and reports its state. The folder button fills the path field, and the start button runs
 * the whole scan inside startClick(). The scan can let the event loop run through yield(), so
 * clicks and close requests may arrive in mid-run. The flags running_ and closeRequested_ deal
 * with that: a close asked for during a run is put off until startClick() has control again.
 */
#include "FolderScanWindow.h"

#include "ErrorReport.h"
#include "FileDialog.h"
#include "Icons.h"
#include "MessageBox.h"
#include "WindowFocus.h"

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

TForm5::TForm5(QWidget* owner, MainText& mainText, AddressCollector& collector)
    : QDialog(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      mainText_(mainText), collector_(collector) {
    setWindowTitle(QStringLiteral("Сканирование папки"));
    // The children sit at fixed coordinates, so a new size means moving them too: the status bar,
    // at 220 and 20 high, ends exactly at 240.
    setFixedSize(287, 240);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(programIcon(QStringLiteral("folder")).pixmap(32, 32));

    Label1 = new QLabel(QStringLiteral("Выберите папку и нажмите на кнопку \"Начать\""), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(48, 8, 231, 32);
    Label1->setWordWrap(true);

    Label2 = new QLabel(QStringLiteral("Путь к папке:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 44, 271, 16);

    dir = new QLineEdit(this);
    dir->setObjectName(QStringLiteral("dir"));
    // Read-only, so the path comes only from the folder browser in cClick().
    dir->setReadOnly(true);
    dir->setGeometry(8, 62, 240, 22);
    dir->setAccessibleName(Label2->text());

    c = new QPushButton(QStringLiteral("..."), this);
    c->setObjectName(QStringLiteral("c"));
    c->setGeometry(252, 61, 27, 24);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one.
    c->setAutoDefault(false);
    c->setAccessibleName(kChooseFolder);
    connect(c, &QPushButton::clicked, this, &TForm5::cClick);

    GroupBox1 = new QGroupBox(QStringLiteral("Список найденных файлов:"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 90, 271, 94);
    Files = new QListWidget(GroupBox1);
    Files->setObjectName(QStringLiteral("Files"));
    Files->setAccessibleName(GroupBox1->title());
    auto* groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(6, 4, 6, 6);
    groupLayout->addWidget(Files);

    start = new QPushButton(QStringLiteral("Начать"), this);
    start->setObjectName(QStringLiteral("start"));
    start->setGeometry(8, 190, 75, 25);
    start->setAutoDefault(false);
    connect(start, &QPushButton::clicked, this, &TForm5::startClick);

    Label3 = new QLabel(QStringLiteral("Состояние:   Поиск Email ...."), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(90, 190, 189, 25);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    QPalette red = Label3->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label3->setPalette(red);
    // Stays hidden until setRunIndicators(true).
    Label3->hide();

    statusBar_ = new QStatusBar(this);
    statusBar_->setSizeGripEnabled(false);
    statusBar_->setGeometry(0, 220, 287, 20);
    find = new QLabel(QStringLiteral("Найдено файлов: 0"), statusBar_);
    find->setObjectName(QStringLiteral("find"));
    statusBar_->addWidget(find, 1);
}

void TForm5::cClick() {
    runCommand(this,
               [&] { dir->setText(FolderFieldText(FileDialog::getExistingDirectory(this, kChooseFolder))); });
}

void TForm5::startClick() {
    runCommand(this, [&] { RunFolderScan(*this, mainText_, collector_); });
    if (closeRequested_) {
        // Cleared before closing because the window can be opened again, and an old request would
        // close it after the next run. The base reject() is called directly, as the wait is over.
        closeRequested_ = false;
        QDialog::reject();
    }
}

void TForm5::reject() {
    // Closing in mid-run would hand the main window back while the run still appends to
    // its list: the close box and Esc are kept until the run is over.
    if (running_) {
        // startClick() acts on this once the scan has returned.
        closeRequested_ = true;
        return;
    }
    QDialog::reject();
}

// The keyboard starts on the folder button until a folder is chosen, then on "Начать".
void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    takeFocusOnceShown(this, [this]() -> QWidget* { return dir->text().isEmpty() ? c : start; });
}

QString TForm5::folder() const {
    return dir->text();
}

void TForm5::setFiles(const QStringList& names) {
    Files->clear();
    Files->addItems(names);
}

void TForm5::selectFirstFile() {
    if (Files->count() > 0)
        Files->setCurrentRow(0);
}

void TForm5::setStatusText(const QString& text) {
    find->setText(text);
}

void TForm5::setRunIndicators(bool running) {
    // reject() tests this flag. Disabling the button matters because yield() delivers clicks
    // during the scan, and a second one would start a run inside the first.
    running_ = running;
    start->setEnabled(!running);
    Label3->setVisible(running);
}

void TForm5::warningBox(const QString& text) {
    MessageBox::warning(this, text);
}

void TForm5::yield() {
    // Lets the window repaint and take input during the scan, so handlers such as reject() can run
    // while RunFolderScan is still on the stack.
    QCoreApplication::processEvents();
}
