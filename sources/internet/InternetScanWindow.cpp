/*
 * Builds the internet scan dialog and gives scan_ its hooks: the mode, address and links it reads,
 * and the progress bar, main text and message boxes it drives. exec() fills the controls from
 * host_.remembered, Button1Click runs the scan inside the click handler, and done() stores the
 * values again through FormClose. scanning_ and closeRequested_ tie these together: a close during
 * a scan is only noted, and Button1Click carries it out after the scan has returned. yield()
 * handles pending events, which is how clicks and closes can arrive in the middle of a scan.
 */
#include "InternetScanWindow.h"

#include "DocumentLoader.h"
#include "ErrorReport.h"
#include "FileDialog.h"
#include "Icons.h"
#include "LinkList.h"
#include "MainText.h"
#include "MessageBox.h"
#include "Settings.h"
#include "WindowFocus.h"
#include "ravelin/Product.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolButton>

using namespace ravelin;

// scan_ receives the hooks before the body below has created a single control, so no hook that
// touches a control may be called until the constructor is through. host_ holds references to the
// main text and the remembered values, and both must outlive the window.
TForm3::TForm3(QWidget* owner, InternetScanHost host)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      host_(std::move(host)), scan_(*this) {
    setWindowTitle(QStringLiteral("Сканирование в интернете"));
    setFixedSize(324, 262);

    GroupBox1 = new QGroupBox(QStringLiteral("Выберите тип сканирования"), this);
    GroupBox1->setGeometry(8, 6, 308, 180);

    // The two modes' pictures: one size, one style.
    Image1 = new QLabel(GroupBox1);
    Image1->setGeometry(12, 26, 32, 32);
    Image1->setPixmap(programIcon(QStringLiteral("internet")).pixmap(32, 32));
    url_item = new QRadioButton(QStringLiteral("Сканирование указанного адреса"), GroupBox1);
    url_item->setGeometry(52, 22, 244, 20);
    url_item->setChecked(true);
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setGeometry(52, 44, 244, 21);
    Edit1->setAccessibleName(url_item->text());

    Image3 = new QLabel(GroupBox1);
    Image3->setGeometry(12, 82, 32, 32);
    Image3->setPixmap(programIcon(QStringLiteral("links")).pixmap(32, 32));
    urls_item = new QRadioButton(QStringLiteral("Сканирование списка ссылок"), GroupBox1);
    urls_item->setGeometry(52, 76, 244, 20);
    urls_list = new QListWidget(GroupBox1);
    urls_list->setGeometry(52, 98, 214, 72);
    urls_list->setAccessibleName(urls_item->text());
    SpeedButton1 = new QToolButton(GroupBox1);
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setGeometry(270, 98, 26, 22);
    SpeedButton1->setAccessibleName(QStringLiteral("Открыть список ссылок..."));

    // One group, so exactly one mode is checked.
    auto* modes = new QButtonGroup(this);
    modes->addButton(url_item);
    modes->addButton(urls_item);

    pro = new QProgressBar(this);
    pro->setGeometry(8, 192, 308, 14);
    pro->setTextVisible(false);
    // The range for a start; setProgressMaximum replaces the upper end. QProgressBar ignores a
    // value outside its range, so the maximum has to be set before any position above 100.
    pro->setRange(0, 100);
    pro->setValue(0);
    pro->hide();
    pro->setAccessibleName(urls_item->text());

    Button1 = new QPushButton(QStringLiteral("Сканировать"), this);
    Button1->setCursor(Qt::PointingHandCursor);
    Button1->setGeometry(118, 212, 89, 25);
    // Without this a push button in a dialog is auto-default, and Enter in the address field would
    // press it.
    Button1->setAutoDefault(false);

    st5 = new QStatusBar(this);
    st5->setSizeGripEnabled(false);
    st5->setGeometry(0, 243, 324, 19);

    // Without mouse tracking a widget gets move events only while a button is held, and
    // eventFilter would have no hints to show.
    for (QWidget* w : {static_cast<QWidget*>(url_item), static_cast<QWidget*>(urls_item),
                       static_cast<QWidget*>(SpeedButton1), static_cast<QWidget*>(Button1),
                       static_cast<QWidget*>(GroupBox1)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm3::SpeedButton1Click);
}

TForm3::~TForm3() = default;

int TForm3::exec() {
    const RememberedValues& remembered = host_.remembered;
    Edit1->setText(remembered.pat.isEmpty() ? QString::fromUtf8(product::kSite) + QStringLiteral("/about.php")
                                            : remembered.pat);
    // A long address shows its start, where the scheme and the site are.
    Edit1->setCursorPosition(0);
    if (urls_list->count() > 0)
        urls_list->setCurrentRow(0);
    // Any other remembered value, an empty one included, leaves the mode as it stands: the address
    // mode the constructor checked, or the one in use when the window was last open.
    if (remembered.number3 == QLatin1String("1"))
        url_item->setChecked(true);
    else if (remembered.number3 == QLatin1String("3"))
        urls_item->setChecked(true);
    Button1->setEnabled(true);
    closeRequested_ = false;
    return QDialog::exec();
}

// The keyboard starts where the chosen mode is used: the address, or the link list (its
// "..." button while there is none).
void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    takeFocusOnceShown(this, [this]() -> QWidget* {
        if (url_item->isChecked())
            return Edit1;
        return urls_list->count() > 0 ? static_cast<QWidget*>(urls_list) : SpeedButton1;
    });
}

void TForm3::done(int result) {
    // A modal window closed from inside the scan stays up until the handler returns.
    if (scanning_) {
        closeRequested_ = true;
        return;
    }
    // The values are stored before QDialog::done ends the modal loop, so they are up to date when
    // exec() returns to its caller.
    FormClose();
    QDialog::done(result);
}

// Writes the same "1" and "3" that exec() reads back; the two methods have to change together.
void TForm3::FormClose() {
    RememberedValues& remembered = host_.remembered;
    remembered.pat = Edit1->text();
    if (url_item->isChecked())
        remembered.number3 = QStringLiteral("1");
    else if (urls_item->isChecked())
        remembered.number3 = QStringLiteral("3");
}

void TForm3::Button1Click() {
    // Events handled by yield() can deliver another click while the scan is still on the stack; it
    // must not start a second scan inside the first.
    if (scanning_)
        return;
    scanning_ = true;
    closeRequested_ = false;
    runSilently([this] { scan_.RunInternetScan(); });
    // Cleared before the call to done(), which would otherwise just note the request once more and
    // leave the window open.
    scanning_ = false;
    if (closeRequested_)
        done(QDialog::Rejected);
}

void TForm3::SpeedButton1Click() {
    runCommand(this, [this] {
        const auto chosen = FileDialog::getOpenFileName(this, QStringLiteral("Открыть"),
                                                        QStringLiteral("Text Files (*.txt)"));
        // A cancelled dialog leaves the rows of the earlier list in place.
        if (!chosen)
            return;
        setLinks(ReadLinkList(chosen->path));
        if (urls_list->count() > 0)
            urls_list->setCurrentRow(0);
    });
}

void TForm3::setLinks(const QList<Link>& links) {
    urls_list->clear();
    for (const Link& link : links) {
        auto* item = new QListWidgetItem(link.text);
        // link() reads the bytes back from this same role, so what a row shows and what is sent
        // for it can differ.
        item->setData(Qt::UserRole, link.bytes);
        urls_list->addItem(item);
    }
}

// Only watches: the event goes on to its widget whatever happens to the status text.
bool TForm3::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        // Moves over the group's other controls reach the group only because those
        // controls do not track the mouse; they leave the status as it is.
        if (watched == GroupBox1 &&
            GroupBox1->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != nullptr)
            return QDialog::eventFilter(watched, event);
        QString hint;
        if (watched == url_item)
            hint = QStringLiteral("Сканирование указанного адреса...");
        else if (watched == urls_item)
            hint = QStringLiteral("Сканирование списка сайтов...");
        else if (watched == SpeedButton1)
            hint = QStringLiteral("Открыть список ссылок...");
        else if (watched == Button1)
            hint = QStringLiteral("Начать сканирование...");
        // GroupBox1 has no hint of its own, so moving onto its bare surface clears the hint of the
        // control just left.
        if (hint.isEmpty())
            st5->clearMessage();
        else
            st5->showMessage(hint);
    }
    return QDialog::eventFilter(watched, event);
}

bool TForm3::singleAddressMode() {
    return url_item->isChecked();
}
bool TForm3::linkListMode() {
    return urls_item->isChecked();
}
QString TForm3::address() {
    return Edit1->text();
}
qsizetype TForm3::linkCount() {
    return urls_list->count();
}
// row must lie in [0, linkCount()): QListWidget gives a null item for any other row, and it is
// used here without a check.
Link TForm3::link(qsizetype row) {
    const QListWidgetItem* item = urls_list->item(int(row));
    return {item->text(), item->data(Qt::UserRole).toByteArray()};
}
void TForm3::selectLink(qsizetype row) {
    urls_list->setCurrentRow(int(row));
}
void TForm3::setScanButtonEnabled(bool enabled) {
    Button1->setEnabled(enabled);
}
void TForm3::setProgressVisible(bool visible) {
    pro->setVisible(visible);
}
void TForm3::setProgressMaximum(qsizetype maximum) {
    // The bar counts in int. A maximum of 3000000000 becomes 2147483647, and setProgressPosition
    // caps its value the same way, so a position can't pass the maximum through a wrapped number.
    pro->setMaximum(int(qMin<qsizetype>(maximum, INT_MAX)));
}
void TForm3::setProgressPosition(qsizetype position) {
    pro->setValue(int(qMin<qsizetype>(position, INT_MAX)));
}
qsizetype TForm3::progressPosition() {
    return pro->value();
}
void TForm3::warningBox(const QString& text) {
    MessageBox::warning(this, text);
}
void TForm3::loadPage(const QByteArray& body) {
    LoadDocument(host_.mainText, body);
}
void TForm3::appendToMainText(const QString& text) {
    host_.mainText.append(text);
}
void TForm3::startCommand() {
    host_.startCommand();
}
void TForm3::requestClose() {
    // Sets the flag alone, because the scan that asks is still running; Button1Click looks at it
    // when the run is over and closes the window then.
    closeRequested_ = true;
}
void TForm3::yield() {
    QCoreApplication::processEvents();
}
