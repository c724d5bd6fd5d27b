#pragma once

#include <QDialog>

class TForm1;

// TForm3: the internet scan window, shown modally from the main window.
class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(TForm1& main);

private:
    TForm1& main_;
};
