/*
 * Shows the modal dialog that starts an internet scan and serves as the hooks object the scan
 * logic calls back into. exec() restores the remembered choices and opens the window, a click on
 * the scan button enters runScan(), and InternetScan then reads the widgets, moves the progress
 * bar and feeds the main text through the small overrides at the end. scanning_ and
 * closeRequested_ tie the two sides together: while a scan is on the stack, closing is only noted,
 * and runScan() carries it out afterwards.
 */
#include "gui/internetscan/InternetScanWindow.h"

#include "gui/common/ErrorReport.h"
#include "gui/common/FileDialog.h"
#include "gui/common/Icons.h"
#include "gui/common/MessageBox.h"
#include "gui/common/Settings.h"
#include "gui/common/WindowFocus.h"
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainText.h"
#include "gui/internetscan/LinkList.h"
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

// scan_ receives *this before the widgets exist. That works because the InternetScan constructor
// only stores the reference; a hook called from it would use widgets not yet created.
InternetScanWindow::InternetScanWindow(QWidget* owner, InternetScanHost host)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      host_(std::move(host)), scan_(*this) {
    setWindowTitle(QStringLiteral("Сканирование в интернете"));
    // The layout is absolute, so the fixed size and the geometries below must change together. For
    // example, the status bar starts at 243 and is 19 high, which ends exactly at 262.
    setFixedSize(324, 262);

    modeGroup = new QGroupBox(QStringLiteral("Выберите тип сканирования"), this);
    modeGroup->setGeometry(8, 6, 308, 180);

    // The two modes' pictures: one size, one style.
    addressPicture = new QLabel(modeGroup);
    addressPicture->setGeometry(12, 26, 32, 32);
    addressPicture->setPixmap(programIcon(QStringLiteral("internet")).pixmap(32, 32));
    addressOption = new QRadioButton(QStringLiteral("Сканирование указанного адреса"), modeGroup);
    addressOption->setGeometry(52, 22, 244, 20);
    addressOption->setChecked(true);
    addressField = new QLineEdit(modeGroup);
    addressField->setGeometry(52, 44, 244, 21);
    addressField->setAccessibleName(addressOption->text());

    linkListPicture = new QLabel(modeGroup);
    linkListPicture->setGeometry(12, 82, 32, 32);
    linkListPicture->setPixmap(programIcon(QStringLiteral("links")).pixmap(32, 32));
    linkListOption = new QRadioButton(QStringLiteral("Сканирование списка ссылок"), modeGroup);
    linkListOption->setGeometry(52, 76, 244, 20);
    linkList = new QListWidget(modeGroup);
    linkList->setGeometry(52, 98, 214, 72);
    linkList->setAccessibleName(linkListOption->text());
    openLinkListButton = new QToolButton(modeGroup);
    openLinkListButton->setText(QStringLiteral("..."));
    openLinkListButton->setAutoRaise(true);
    openLinkListButton->setCursor(Qt::PointingHandCursor);
    openLinkListButton->setGeometry(270, 98, 26, 22);
    openLinkListButton->setAccessibleName(QStringLiteral("Открыть список ссылок..."));

    // One group, so exactly one mode is checked.
    auto* modes = new QButtonGroup(this);
    modes->addButton(addressOption);
    modes->addButton(linkListOption);

    progress = new QProgressBar(this);
    progress->setGeometry(8, 192, 308, 14);
    progress->setTextVisible(false);
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->hide();
    progress->setAccessibleName(linkListOption->text());

    scanButton = new QPushButton(QStringLiteral("Сканировать"), this);
    scanButton->setCursor(Qt::PointingHandCursor);
    scanButton->setGeometry(118, 212, 89, 25);
    // In a dialog an auto-default button is pressed by Enter, so without this line Enter in the
    // address field would start a scan.
    scanButton->setAutoDefault(false);

    statusBar = new QStatusBar(this);
    statusBar->setSizeGripEnabled(false);
    statusBar->setGeometry(0, 243, 324, 19);

    for (QWidget* w : {static_cast<QWidget*>(addressOption), static_cast<QWidget*>(linkListOption),
                       static_cast<QWidget*>(openLinkListButton), static_cast<QWidget*>(scanButton),
                       static_cast<QWidget*>(modeGroup)}) {
        // Without tracking, a widget gets move events only while a mouse button is down, and the
        // hints in eventFilter() would not follow a plain hover.
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    connect(scanButton, &QPushButton::clicked, this, &InternetScanWindow::runScan);
    connect(openLinkListButton, &QToolButton::clicked, this, &InternetScanWindow::openLinkList);
}

InternetScanWindow::~InternetScanWindow() = default;

int InternetScanWindow::exec() {
    const RememberedValues& remembered = host_.remembered;
    addressField->setText(remembered.scanAddress.isEmpty()
                              ? QString::fromUtf8(product::kSite) + QStringLiteral("/about.php")
                              : remembered.scanAddress);
    // A long address shows its start, where the scheme and the site are.
    addressField->setCursorPosition(0);
    // The rows stay in the list between openings, and a scan moves the selection as it goes, so
    // the selection returns to the top here.
    if (linkList->count() > 0)
        linkList->setCurrentRow(0);
    // The codes must match those written by rememberValues(). Any other value leaves the current
    // choice, which is the single address in a new window.
    if (remembered.scanMode == QLatin1String("1"))
        addressOption->setChecked(true);
    else if (remembered.scanMode == QLatin1String("3"))
        linkListOption->setChecked(true);
    // A link-list run that ends early returns with the button disabled, so each opening enables it
    // again.
    scanButton->setEnabled(true);
    closeRequested_ = false;
    return QDialog::exec();
}

// The keyboard starts where the chosen mode is used: the address, or the link list (its
// "..." button while there is none).
void InternetScanWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    takeFocusOnceShown(this, [this]() -> QWidget* {
        if (addressOption->isChecked())
            return addressField;
        return linkList->count() > 0 ? static_cast<QWidget*>(linkList) : openLinkListButton;
    });
}

// Closing ends here, whether by the user or by runScan(). During a scan the result passed in is
// dropped, and runScan() later closes with Rejected.
void InternetScanWindow::done(int result) {
    // A modal window closed from inside the scan stays up until the handler returns.
    if (scanning_) {
        closeRequested_ = true;
        return;
    }
    // The values are kept however the dialog ends, not just after a successful scan.
    rememberValues();
    QDialog::done(result);
}

void InternetScanWindow::rememberValues() {
    RememberedValues& remembered = host_.remembered;
    // The text is stored as typed, blanks included. An emptied field is stored as empty, which
    // makes the next exec() fill in the default address.
    remembered.scanAddress = addressField->text();
    if (addressOption->isChecked())
        remembered.scanMode = QStringLiteral("1");
    else if (linkListOption->isChecked())
        remembered.scanMode = QStringLiteral("3");
}

void InternetScanWindow::runScan() {
    // yield() handles user input in the middle of a run, so the handler can be entered again; a
    // nested run would share the progress bar and the link client with the outer one.
    if (scanning_)
        return;
    scanning_ = true;
    closeRequested_ = false;
    runSilently([this] { scan_.RunInternetScan(); });
    // This must come before done(), which would otherwise only note the request again and leave
    // the window open. It also relies on runSilently() returning normally, since done() refuses to
    // close while the flag is set.
    scanning_ = false;
    if (closeRequested_)
        done(QDialog::Rejected);
}

void InternetScanWindow::openLinkList() {
    runCommand(this, [this] {
        const auto chosen = FileDialog::getOpenFileName(this, QStringLiteral("Открыть"),
                                                        QStringLiteral("Text Files (*.txt)"));
        // A cancelled file dialog leaves the present list untouched.
        if (!chosen)
            return;
        setLinks(ReadLinkList(chosen->path));
        if (linkList->count() > 0)
            linkList->setCurrentRow(0);
    });
}

// Replaces the whole list, possibly while scanLinks() is waiting in yield(); that loop therefore
// checks its row against linkCount() again before using it.
void InternetScanWindow::setLinks(const QList<Link>& links) {
    linkList->clear();
    for (const Link& link : links) {
        auto* item = new QListWidgetItem(link.text);
        // The visible text serves for display and warnings, while these bytes are what the link
        // client is asked to fetch. link() reads them back from the same role.
        item->setData(Qt::UserRole, link.bytes);
        linkList->addItem(item);
    }
}

bool InternetScanWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        // Moves over the group's other controls reach the group only because those
        // controls do not track the mouse; they leave the status as it is.
        if (watched == modeGroup &&
            modeGroup->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()) != nullptr)
            return QDialog::eventFilter(watched, event);
        QString hint;
        if (watched == addressOption)
            hint = QStringLiteral("Сканирование указанного адреса...");
        else if (watched == linkListOption)
            hint = QStringLiteral("Сканирование списка сайтов...");
        else if (watched == openLinkListButton)
            hint = QStringLiteral("Открыть список ссылок...");
        else if (watched == scanButton)
            hint = QStringLiteral("Начать сканирование...");
        // The bare area of the group has no hint, so moving onto it from a control wipes that
        // control's text.
        if (hint.isEmpty())
            statusBar->clearMessage();
        else
            statusBar->showMessage(hint);
    }
    // The event is only observed and still goes on to its widget.
    return QDialog::eventFilter(watched, event);
}

bool InternetScanWindow::singleAddressMode() {
    return addressOption->isChecked();
}
bool InternetScanWindow::linkListMode() {
    return linkListOption->isChecked();
}
QString InternetScanWindow::address() {
    return addressField->text();
}
qsizetype InternetScanWindow::linkCount() {
    return linkList->count();
}
// The row must be below linkCount() at this moment, because item() returns null outside the list
// and the result is used unchecked.
Link InternetScanWindow::link(qsizetype row) {
    const QListWidgetItem* item = linkList->item(int(row));
    return {item->text(), item->data(Qt::UserRole).toByteArray()};
}
void InternetScanWindow::selectLink(qsizetype row) {
    linkList->setCurrentRow(int(row));
}
void InternetScanWindow::setScanButtonEnabled(bool enabled) {
    scanButton->setEnabled(enabled);
}
void InternetScanWindow::setProgressVisible(bool visible) {
    progress->setVisible(visible);
}
void InternetScanWindow::setProgressMaximum(qsizetype maximum) {
    // The bar counts in int, so larger counts are capped instead of wrapping to a negative number.
    progress->setMaximum(int(qMin<qsizetype>(maximum, INT_MAX)));
}
void InternetScanWindow::setProgressPosition(qsizetype position) {
    progress->setValue(int(qMin<qsizetype>(position, INT_MAX)));
}
// The scan advances by reading this value and adding one, so three links give 0, 1, 2, 3.
qsizetype InternetScanWindow::progressPosition() {
    return progress->value();
}
void InternetScanWindow::warningBox(const QString& text) {
    MessageBox::warning(this, text);
}
// Takes the page as raw bytes and leaves reading them to the document loader, unlike
// appendToMainText(), which gets finished text.
void InternetScanWindow::loadPage(const QByteArray& body) {
    LoadDocument(host_.mainText, body);
}
void InternetScanWindow::appendToMainText(const QString& text) {
    host_.mainText.append(text);
}
// Runs inside the scan, so the dialog stays open until the command has returned.
void InternetScanWindow::startCommand() {
    host_.startCommand();
}
void InternetScanWindow::requestClose() {
    // Only sets the flag, as closing here would end the modal loop under the running scan.
    closeRequested_ = true;
}
void InternetScanWindow::yield() {
    // User input is included here, unlike during a transfer, so a click made while a page loads
    // takes effect between two links.
    QCoreApplication::processEvents();
}
