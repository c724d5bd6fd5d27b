#pragma once

#include <QDialog>
#include <QLabel>

#include <functional>

class QGroupBox;

// A label that acts on a left click, the way a link does.
class TClickLabel : public QLabel {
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

// TForm2: the About window, shown modally from the Help menu and the About button.
// Only the site and the support address react to the mouse.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Image1;
    QLabel* Label3;
    QGroupBox* GroupBox2;
    QLabel* Label7;
    TClickLabel* Label6;
    QLabel* Label8;
    TClickLabel* Label9;
    QLabel* Label10;
    QLabel* Label11;

    void Label6Click();
    void Label9Click();

protected:
    void showEvent(QShowEvent* event) override;
};
