#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>

class QGroupBox;

// A label that acts on a left click, the way a link does.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void setOnClick(std::function<void()> onClick);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
    bool pressed_ = false;
};

// Object names: Windows UI automation shows them as automation ids, so they keep their old spellings.
namespace objectNames::aboutWindow {
inline constexpr auto programPicture = "Image1";
inline constexpr auto productLabel = "Label3";
inline constexpr auto contactGroup = "GroupBox2";
inline constexpr auto siteCaption = "Label7";
inline constexpr auto siteLink = "Label6";
inline constexpr auto supportCaption = "Label8";
inline constexpr auto supportLink = "Label9";
inline constexpr auto icqCaption = "Label10";
inline constexpr auto icqNumber = "Label11";
} // namespace objectNames::aboutWindow

// The About window, shown modally from the Help menu and the About button.
// Only the site and the support address react to the mouse.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

    QLabel* programPicture;
    QLabel* productLabel;
    QGroupBox* contactGroup;
    QLabel* siteCaption;
    ClickLabel* siteLink;
    QLabel* supportCaption;
    ClickLabel* supportLink;
    QLabel* icqCaption;
    QLabel* icqNumber;

    // What a click on the site and on the support address does.
    void openSite();
    void contactUs();

protected:
    void showEvent(QShowEvent* event) override;
};
