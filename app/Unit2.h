#pragma once

#include <QDialog>

// TForm2: the About window, shown modally from the Help menu and the About button.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
};
