#pragma once

#include <QDialog>

class TForm1;

// TForm5: the folder scan window, shown modally from the main window.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(TForm1& main);

private:
    TForm1& main_;
};
