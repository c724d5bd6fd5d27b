/*
 * Checks the About window: its fixed size, the texts and layout of its labels, the program icon,
 * and which labels open something when clicked. The fixture shows the form and sets a recorder on
 * Shell that collects the addresses in opened, which the click tests compare with what they
 * expect. The icon test stands outside the fixture because the application icon has to be set
 * before the form is built.
 */
#include "AboutWindow.h"
#include "Shell.h"
#include "ravelin/Product.h"

#include <QApplication>
#include <QGroupBox>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder captures the fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        ravelin::Shell::setRecorder([this](const QUrl& url) { opened.push_back(url.toString()); });
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void TearDown() override { ravelin::Shell::setRecorder({}); }

    TForm2 form;
    std::vector<QString> opened;
};

TEST_F(AboutWindowTest, ShowsTheProductAndItsContacts) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(form.size(), QSize(301, 187));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the border is fixed";
    EXPECT_FALSE(form.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                       Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);

    EXPECT_EQ(form.Label3->text(), QStringLiteral("Программа - Ravelin"));
    EXPECT_TRUE(form.Label3->font().bold());
    EXPECT_TRUE(form.rect().contains(form.Label3->geometry()));
    EXPECT_GE(form.Label3->width(), form.Label3->sizeHint().width());
    EXPECT_EQ(form.GroupBox2->title(), QStringLiteral("Контактная информация"));

    const std::vector<std::pair<QLabel*, QString>> contacts = {
        {form.Label7, QStringLiteral("Home Page  - ")},
        {form.Label6, QString::fromUtf8(ravelin::product::kSite)},
        {form.Label8, QStringLiteral("EmailSupport -")},
        {form.Label9, QString::fromUtf8(ravelin::product::kSupportEmail)},
        {form.Label10, QStringLiteral("ICQ Support - ")},
        {form.Label11, QString::fromUtf8(ravelin::product::kSupportIcq)},
    };
    for (const auto& [label, text] : contacts) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(label->parentWidget(), form.GroupBox2);
        // Whatever face stands in for Tahoma: the whole text shows, and ends clearly inside
        // the frame, with half as much room again as the captions keep on the left.
        EXPECT_GE(label->width(), label->sizeHint().width()) << "cut off";
        // The gap on the right is worked out in whole pixels from where Label7 starts: at x = 15
        // it is 15 * 3 / 2 = 22, so the text must end at least 22 pixels inside the frame.
        EXPECT_LE(label->geometry().right(),
                  form.GroupBox2->contentsRect().right() - form.Label7->x() * 3 / 2)
            << "touches the frame";
        EXPECT_FALSE(label->autoFillBackground());
    }
}

TEST(AboutWindowIcon, ShowsTheProgramIcon) {
    QPixmap red(32, 32);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    TForm2 form;
    form.show();
    EXPECT_EQ(form.Image1->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(form.Image1->size(), QSize(33, 33));
    // The window icon belongs to the whole application and would stay red for the tests that
    // follow.
    QApplication::setWindowIcon(QIcon());
}

// Only the site and the support address act on a click, and only they show the hand.
TEST_F(AboutWindowTest, OnlyTheSiteAndSupportLabelsReactToAClick) {
    const QString site = QString::fromUtf8(ravelin::product::kSite);
    const QString mail = QStringLiteral("mailto:") + QString::fromUtf8(ravelin::product::kSupportEmail) +
                         QStringLiteral("?Subject=Ravelin");
    // An empty expected address marks a label that must not react.
    const std::vector<std::pair<QLabel*, QString>> labels = {
        {form.Label3, {}},   {form.Label7, {}},  {form.Label6, site}, {form.Label8, {}},
        {form.Label9, mail}, {form.Label10, {}}, {form.Label11, {}},
    };
    for (const auto& [label, expected] : labels) {
        SCOPED_TRACE(label->objectName().toStdString());
        // Emptied for each label, so an address opened by an earlier one can't be counted here.
        opened.clear();
        QTest::mouseClick(label, Qt::LeftButton);
        QTest::mouseClick(label, Qt::RightButton);
        if (expected.isEmpty()) {
            EXPECT_TRUE(opened.empty());
            EXPECT_NE(label->cursor().shape(), Qt::PointingHandCursor);
        } else {
            // Both buttons were clicked, so a single entry shows that one of the two clicks was
            // ignored.
            EXPECT_EQ(opened, std::vector<QString>{expected}) << "once, on the left button only";
            EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
        }
    }
}

// A press that the user drags off the label before letting go is no click.
TEST_F(AboutWindowTest, ReleaseOutsideTheLabelIsNoClick) {
    QTest::mousePress(form.Label6, Qt::LeftButton);
    // The release goes to Label6 itself, 20 pixels beyond its right edge. Receiving a release is
    // therefore not enough for the label: it has to look at the position as well.
    QTest::mouseRelease(form.Label6, Qt::LeftButton, {}, QPoint(form.Label6->width() + 20, 2));
    EXPECT_TRUE(opened.empty());
}

} // namespace
