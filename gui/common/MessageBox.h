#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace ravelin {

// Every message box of the program goes through here. In the program a box is shown
// modally, owned by the window that raises it. Tests switch on test mode: boxes are
// then recorded instead of shown, and answered from the queue of next answers.
class MessageBox {
public:
    enum class Kind { Warning, Information, Question, Error };
    enum class Answer { Ok, Yes, No };

    struct Shown {
        Kind kind;
        QString caption;
        QString text;
    };

    static const QString& defaultCaption(); // "Ravelin"

    static void warning(QWidget* owner, const QString& text, const QString& caption = defaultCaption());
    static void information(QWidget* owner, const QString& text, const QString& caption = defaultCaption());
    // True when the user answers Yes.
    static bool question(QWidget* owner, const QString& text, const QString& caption = defaultCaption());
    // The stop-icon box of the default error report.
    static void error(QWidget* owner, const QString& text, const QString& caption = defaultCaption());

    // Test seam.
    static void setTestMode(bool on);
    static void setNextAnswer(Answer answer); // queued; a question with none queued gets No
    static const std::vector<Shown>& shown();
    static void clearShown();

private:
    static Answer show(QWidget* owner, Kind kind, const QString& text, const QString& caption);
};

} // namespace ravelin
