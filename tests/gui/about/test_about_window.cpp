/*
 * Shows a real AboutWindow on screen and checks its texts, geometry, object names, icon and
 * reaction to the mouse. The fixture diverts the URLs that the window asks Shell to open into a
 * list, so a test can click a link and then compare the list with what it expects. The icon test
 * does without the fixture, because it has to set the application's icon before the window is
 * built.
 */
#include "gui/about/AboutWindow.h"
#include "gui/common/Shell.h"
#include "ravelin/Product.h"

#include <QApplication>
#include <QGroupBox>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own window and an
// empty list of opened URLs.
class AboutWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ravelin::Shell::setRecorder([this](const QUrl& url) { opened.push_back(url.toString()); });
        about.show();
        // Geometry and clicks are only meaningful on a window that is really shown; a fatal
        // assertion here in SetUp keeps the test body from running without one.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    }
    // The recorder captures this, so it has to be taken out before the fixture is destroyed;
    // otherwise Shell would keep a callback to a dead object.
    void TearDown() override { ravelin::Shell::setRecorder({}); }

    AboutWindow about;
    std::vector<QString> opened;
};

TEST_F(AboutWindowTest, ShowsTheProductAndItsContacts) {
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе"));
    EXPECT_EQ(about.size(), QSize(301, 187));
    // Equal minimum and maximum sizes leave the user nothing to resize.
    EXPECT_EQ(about.minimumSize(), about.maximumSize()) << "the border is fixed";
    EXPECT_FALSE(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                        Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);

    EXPECT_EQ(about.productLabel->text(), QStringLiteral("Программа - Ravelin"));
    EXPECT_TRUE(about.productLabel->font().bold());
    EXPECT_TRUE(about.rect().contains(about.productLabel->geometry()));
    // A label narrower than its size hint would cut its text, whatever font the platform picks.
    EXPECT_GE(about.productLabel->width(), about.productLabel->sizeHint().width());
    EXPECT_EQ(about.contactGroup->title(), QStringLiteral("Контактная информация"));

    const std::vector<std::pair<QLabel*, QString>> contacts = {
        {about.siteCaption, QStringLiteral("Home Page  - ")},
        {about.siteLink, QString::fromUtf8(ravelin::product::kSite)},
        {about.supportCaption, QStringLiteral("EmailSupport -")},
        {about.supportLink, QString::fromUtf8(ravelin::product::kSupportEmail)},
        {about.icqCaption, QStringLiteral("ICQ Support - ")},
        {about.icqNumber, QString::fromUtf8(ravelin::product::kSupportIcq)},
    };
    for (const auto& [label, text] : contacts) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(label->parentWidget(), about.contactGroup);
        // Whatever face stands in for Tahoma: the whole text shows, and ends clearly inside
        // the frame, with half as much room again as the captions keep on the left.
        EXPECT_GE(label->width(), label->sizeHint().width()) << "cut off";
        // The margin is computed in whole pixels from the caption's left offset: a caption at x =
        // 10 asks for 10 * 3 / 2 = 15 free pixels before the right edge of the contents.
        EXPECT_LE(label->geometry().right(),
                  about.contactGroup->contentsRect().right() - about.siteCaption->x() * 3 / 2)
            << "touches the frame";
        EXPECT_FALSE(label->autoFillBackground());
    }
}

// UI automation finds the controls by their object names: every control carries its own.
TEST_F(AboutWindowTest, EveryControlCarriesItsObjectName) {
    namespace name = objectNames::aboutWindow;
    // The pairs hold the QWidget base, so that labels and the group box fit in one table.
    const std::pair<const QWidget*, const char*> controls[] = {
        {about.programPicture, name::programPicture},
        {about.productLabel, name::productLabel},
        {about.contactGroup, name::contactGroup},
        {about.siteCaption, name::siteCaption},
        {about.siteLink, name::siteLink},
        {about.supportCaption, name::supportCaption},
        {about.supportLink, name::supportLink},
        {about.icqCaption, name::icqCaption},
        {about.icqNumber, name::icqNumber},
    };
    for (const auto& [control, objectName] : controls)
        EXPECT_EQ(control->objectName(), QLatin1String(objectName));
}

// A plain TEST, because the fixture would construct its window before the test body could set the
// icon.
TEST(AboutWindowIcon, ShowsTheProgramIcon) {
    QPixmap red(32, 32);
    red.fill(Qt::red);
    QApplication::setWindowIcon(QIcon(red));
    AboutWindow about;
    about.show();
    // Pixel (16, 16) lies in the middle of the 32x32 icon, away from edges that scaling or a frame
    // could change.
    EXPECT_EQ(about.programPicture->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(about.programPicture->size(), QSize(33, 33));
    // The icon belongs to the whole application, so it is reset here to keep it out of the tests
    // that run later.
    QApplication::setWindowIcon(QIcon());
}

// Only the site and the support address act on a click, and only they show the hand.
TEST_F(AboutWindowTest, OnlyTheSiteAndSupportLabelsReactToAClick) {
    const QString site = QString::fromUtf8(ravelin::product::kSite);
    const QString mail = QStringLiteral("mailto:") + QString::fromUtf8(ravelin::product::kSupportEmail) +
                         QStringLiteral("?Subject=Ravelin");
    // An empty string marks a label that must stay inert; the others carry the exact URL that one
    // click has to open.
    const std::vector<std::pair<QLabel*, QString>> labels = {
        {about.productLabel, {}},   {about.siteCaption, {}},   {about.siteLink, site},
        {about.supportCaption, {}}, {about.supportLink, mail}, {about.icqCaption, {}},
        {about.icqNumber, {}},
    };
    for (const auto& [label, expected] : labels) {
        SCOPED_TRACE(label->objectName().toStdString());
        // The list is shared by the whole loop, so a URL from the previous label has to go before
        // the next clicks.
        opened.clear();
        QTest::mouseClick(label, Qt::LeftButton);
        // A label that also answered the right button would leave two entries and fail the
        // comparison with a single one.
        QTest::mouseClick(label, Qt::RightButton);
        if (expected.isEmpty()) {
            EXPECT_TRUE(opened.empty());
            EXPECT_NE(label->cursor().shape(), Qt::PointingHandCursor);
        } else {
            EXPECT_EQ(opened, std::vector<QString>{expected}) << "once, on the left button only";
            EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
        }
    }
}

// A press that the user drags off the label before letting go is no click.
TEST_F(AboutWindowTest, ReleaseOutsideTheLabelIsNoClick) {
    QTest::mousePress(about.siteLink, Qt::LeftButton);
    // The release is sent to the same label, but 20 pixels beyond its right edge, as happens when
    // a widget holds the mouse during a drag.
    QTest::mouseRelease(about.siteLink, Qt::LeftButton, {}, QPoint(about.siteLink->width() + 20, 2));
    EXPECT_TRUE(opened.empty());
}

} // namespace
