#include "AboutWindow.h"

#include "ErrorReport.h"
#include "ProductLinks.h"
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

QLabel* contactLabel(QLabel* label) {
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

    Label7 = contactLabel(new QLabel(QStringLiteral("Home Page  - "), GroupBox2));
    Label8 = contactLabel(new QLabel(QStringLiteral("EmailSupport -"), GroupBox2));
    Label10 = contactLabel(new QLabel(QStringLiteral("ICQ Support - "), GroupBox2));
    Label6 = new TClickLabel(site, GroupBox2);
    contactLabel(Label6);
    Label9 = new TClickLabel(email, GroupBox2);
    contactLabel(Label9);
    Label11 = contactLabel(new QLabel(icq, GroupBox2));
    layOutContacts(GroupBox2, {{{Label7, Label6}, {Label8, Label9}, {Label10, Label11}}});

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
