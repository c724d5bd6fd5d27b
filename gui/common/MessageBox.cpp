/*
 * Routes the four kinds of box through one show(), which either runs a modal QMessageBox or, in
 * test mode, records the call and returns a scripted answer. The switch, the queue and the
 * recordings share one process-wide state. A test has to call setTestMode(true) before it queues
 * answers, because switching in either direction wipes that state.
 */
#include "gui/common/MessageBox.h"

#include <QMessageBox>

#include <deque>

namespace ravelin {
namespace {
struct TestState {
    bool on = false;
    std::deque<MessageBox::Answer> next;
    std::vector<MessageBox::Shown> shown;
};
// Built on first use, so it is ready whatever order static objects are initialised in.
TestState& testState() {
    static TestState state;
    return state;
}
} // namespace

const QString& MessageBox::defaultCaption() {
    static const QString caption = QStringLiteral("Ravelin");
    return caption;
}

void MessageBox::warning(QWidget* owner, const QString& text, const QString& caption) {
    show(owner, Kind::Warning, text, caption);
}

void MessageBox::information(QWidget* owner, const QString& text, const QString& caption) {
    show(owner, Kind::Information, text, caption);
}

bool MessageBox::question(QWidget* owner, const QString& text, const QString& caption) {
    return show(owner, Kind::Question, text, caption) == Answer::Yes;
}

void MessageBox::error(QWidget* owner, const QString& text, const QString& caption) {
    show(owner, Kind::Error, text, caption);
}

void MessageBox::setTestMode(bool on) {
    // A fresh state drops queued answers and recorded boxes, so leftovers of one test cannot reach
    // the next.
    testState() = TestState{};
    testState().on = on;
}

void MessageBox::setNextAnswer(Answer answer) {
    testState().next.push_back(answer);
}

const std::vector<MessageBox::Shown>& MessageBox::shown() {
    return testState().shown;
}

void MessageBox::clearShown() {
    testState().shown.clear();
}

MessageBox::Answer MessageBox::show(QWidget* owner, Kind kind, const QString& text, const QString& caption) {
    auto& test = testState();
    if (test.on) {
        test.shown.push_back({kind, caption, text});
        Answer answer = kind == Kind::Question ? Answer::No : Answer::Ok;
        // A queued answer goes to the next box of whatever kind, so a warning uses up one meant
        // for a later question.
        if (!test.next.empty()) {
            answer = test.next.front();
            test.next.pop_front();
        }
        return answer;
    }

    QMessageBox box(owner);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case Kind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Kind::Question:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // A question closed without pressing Yes, by Esc for instance, counts as No; the other kinds
    // give Ok however they are closed.
    return box.exec() == QMessageBox::Yes ? Answer::Yes : (kind == Kind::Question ? Answer::No : Answer::Ok);
}

} // namespace ravelin
