#include "gui/about/AboutWindow.h"

#include "gui/common/ErrorReport.h"
#include "gui/common/ProductLinks.h"
#include "ravelin/Product.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QMouseEvent>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// The window's own face where the system has it; otherwise the toolkit's default
// stands in, at the same size.
QFont faceOrDefault(const QString& family, int pixelSize, bool bold = false) {
    QFont font = QApplication::font();
    if (QFontDatabase::hasFamily(family))
        font.setFamily(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void paintBlue(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    widget->setPalette(palette);
}

QLabel* contactLabel(QLabel* label, const char* objectName) {
    label->setObjectName(objectName);
    label->setAutoFillBackground(false);
    paintBlue(label);
    return label;
}

// The contact lines: captions at the left margin, values in one column right after the
// widest caption. The face is Tahoma at 13 pixels where the system has it; a stand-in
// face may run wider, and is then made smaller until every line ends clearly inside the
// frame (half as much room again as the captions keep on the left), so nothing touches
// the frame or is cut off.
void layOutContacts(QGroupBox* group, const std::array<std::pair<QLabel*, QLabel*>, 3>& lines) {
    constexpr int kMargin = 8;
    constexpr int kGap = 4;
    constexpr int kTops[] = {28, 56, 84};
    for (int pixels = 13; pixels >= 8; --pixels) {
        int captions = 0;
        int values = 0;
        for (const auto& [caption, value] : lines) {
            for (QLabel* label : {caption, value}) {
                label->setFont(faceOrDefault(QStringLiteral("Tahoma"), pixels));
                label->adjustSize();
            }
            captions = std::max(captions, caption->width());
            values = std::max(values, value->width());
        }
        const int column = kMargin + captions + kGap;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i].first->move(kMargin, kTops[i]);
            lines[i].second->move(column, kTops[i]);
        }
        if (column + values <= group->contentsRect().right() - kMargin * 3 / 2)
            return;
    }
}

} // namespace

void ClickLabel::setOnClick(std::function<void()> onClick) {
    onClick_ = std::move(onClick);
    setCursor(onClick_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click is a press and a release of the left button over the label, as with a button.
void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click && onClick_)
        onClick_();
}

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("О программе"));
    // Fixed border, title and close box only: no minimise, maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(301, 187);
    setSizeGripEnabled(false);
    QFont formFont = faceOrDefault(QStringLiteral("MS Sans Serif"), 11);
    formFont.setPointSize(8);
    setFont(formFont);

    namespace name = objectNames::aboutWindow;
    programPicture = new QLabel(this);
    programPicture->setObjectName(name::programPicture);
    programPicture->setGeometry(8, 8, 33, 33);
    programPicture->setAlignment(Qt::AlignCenter);

    productLabel = new QLabel(QStringLiteral("Программа - Ravelin"), this);
    productLabel->setObjectName(name::productLabel);
    productLabel->setFont(faceOrDefault(QStringLiteral("Tahoma"), 17, true));
    productLabel->move(56, 14);
    productLabel->adjustSize();

    contactGroup = new QGroupBox(QStringLiteral("Контактная информация"), this);
    contactGroup->setObjectName(name::contactGroup);
    contactGroup->setGeometry(8, 56, 285, 121);
    paintBlue(contactGroup);

    const QString site = QString::fromUtf8(ravelin::product::kSite);
    const QString email = QString::fromUtf8(ravelin::product::kSupportEmail);
    const QString icq = QString::fromUtf8(ravelin::product::kSupportIcq);

    siteCaption = contactLabel(new QLabel(QStringLiteral("Home Page  - "), contactGroup), name::siteCaption);
    supportCaption =
        contactLabel(new QLabel(QStringLiteral("EmailSupport -"), contactGroup), name::supportCaption);
    icqCaption = contactLabel(new QLabel(QStringLiteral("ICQ Support - "), contactGroup), name::icqCaption);
    siteLink = new ClickLabel(site, contactGroup);
    contactLabel(siteLink, name::siteLink);
    supportLink = new ClickLabel(email, contactGroup);
    contactLabel(supportLink, name::supportLink);
    icqNumber = contactLabel(new QLabel(icq, contactGroup), name::icqNumber);
    layOutContacts(contactGroup,
                   {{{siteCaption, siteLink}, {supportCaption, supportLink}, {icqCaption, icqNumber}}});

    siteLink->setOnClick([this] { openSite(); });
    supportLink->setOnClick([this] { contactUs(); });
}

// The program's icon is set once the windows exist, so it is taken when the window opens.
void AboutWindow::showEvent(QShowEvent* event) {
    programPicture->setPixmap(windowIcon().pixmap(32, 32));
    QDialog::showEvent(event);
}

// The same as the Help menu's Site and Contact us; shell failures (no browser,
// no mail program) are not reported.
void AboutWindow::openSite() {
    ravelin::runSilently([] { ravelin::openProductSite(); });
}

void AboutWindow::contactUs() {
    ravelin::runSilently([] { ravelin::writeToSupport(); });
}
