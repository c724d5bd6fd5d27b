#include "Unit2.h"

#include "ErrorReport.h"
#include "ProductLinks.h"
#include "ravelin/Product.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QMouseEvent>

#include <algorithm>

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

QLabel* contactLabel(QLabel* label, int x, int y) {
    label->setFont(faceOrDefault(QStringLiteral("Tahoma"), 13));
    label->setAutoFillBackground(false);
    paintBlue(label);
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

void TClickLabel::setOnClick(std::function<void()> onClick) {
    onClick_ = std::move(onClick);
    setCursor(onClick_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// A click is a press and a release of the left button over the label, as with a button.
void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click && onClick_)
        onClick_();
}

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("О программе"));
    // Fixed border, title and close box only: no minimise, maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(301, 187);
    setSizeGripEnabled(false);
    QFont formFont = faceOrDefault(QStringLiteral("MS Sans Serif"), 11);
    formFont.setPointSize(8);
    setFont(formFont);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 33, 33);
    Image1->setAlignment(Qt::AlignCenter);

    Label3 = new QLabel(QStringLiteral("Программа - Ravelin"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(faceOrDefault(QStringLiteral("Tahoma"), 17, true));
    Label3->move(56, 14);
    Label3->adjustSize();

    GroupBox2 = new QGroupBox(QStringLiteral("Контактная информация"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(8, 56, 285, 121);
    paintBlue(GroupBox2);

    const QString site = QString::fromUtf8(ravelin::product::kSite);
    const QString email = QString::fromUtf8(ravelin::product::kSupportEmail);
    const QString icq = QString::fromUtf8(ravelin::product::kSupportIcq);

    Label7 = contactLabel(new QLabel(QStringLiteral("Home Page  - "), GroupBox2), 8, 28);
    Label8 = contactLabel(new QLabel(QStringLiteral("EmailSupport -"), GroupBox2), 8, 56);
    Label10 = contactLabel(new QLabel(QStringLiteral("ICQ Support - "), GroupBox2), 8, 84);
    // The values line up right after the widest caption, whatever face stands in.
    const int column = 8 + std::max({Label7->width(), Label8->width(), Label10->width()}) + 4;
    Label6 = new TClickLabel(site, GroupBox2);
    contactLabel(Label6, column, 28);
    Label9 = new TClickLabel(email, GroupBox2);
    contactLabel(Label9, column, 56);
    Label11 = contactLabel(new QLabel(icq, GroupBox2), column, 84);

    Label6->setOnClick([this] { Label6Click(); });
    Label9->setOnClick([this] { Label9Click(); });

    const std::pair<QLabel*, const char*> names[] = {{Label7, "Label7"},   {Label6, "Label6"},
                                                     {Label8, "Label8"},   {Label9, "Label9"},
                                                     {Label10, "Label10"}, {Label11, "Label11"}};
    for (const auto& [label, name] : names)
        label->setObjectName(QLatin1String(name));
}

// The program's icon is set once the windows exist, so it is taken when the window opens.
void TForm2::showEvent(QShowEvent* event) {
    Image1->setPixmap(windowIcon().pixmap(32, 32));
    QDialog::showEvent(event);
}

// The same as the Help menu's Site and Write to support; shell failures (no browser,
// no mail program) are not reported.
void TForm2::Label6Click() {
    ravelin::runSilently([] { ravelin::openProductSite(); });
}

void TForm2::Label9Click() {
    ravelin::runSilently([] { ravelin::writeToSupport(); });
}
