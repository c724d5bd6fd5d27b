/*
 * Puts a replaceable recorder in front of two actions that reach outside the program: opening a
 * URL and ending the process. An empty std::function stands for the real action. Recorders are
 * process-wide and stay until replaced, so a test that sets one has to clear it.
 */
#include "gui/common/Shell.h"
#include "gui/common/SystemShell.h"

#include <QCoreApplication>
#include <QVariant>

#include <cstdio>
#include <cstdlib>

namespace ravelin {
namespace {
std::function<void(const QUrl&)>& shellRecorder() {
    static std::function<void(const QUrl&)> recorder;
    return recorder;
}
std::function<void(int)>& exitRecorder() {
    static std::function<void(int)> recorder;
    return recorder;
}
} // namespace

void Shell::open(const QUrl& url) {
    if (shellRecorder()) {
        shellRecorder()(url);
        return;
    }
    openWithSystemShell(url);
}

void Shell::setRecorder(std::function<void(const QUrl&)> recorder) {
    shellRecorder() = std::move(recorder);
}

void ProcessExit::now(int code) {
    if (exitRecorder()) {
        exitRecorder()(code);
        // The function is [[noreturn]], so once the recorder comes back an exception is the only
        // way out.
        throw ProcessExitRecorded{};
    }
    // A test that ends the process without a recorder would look passed to its runner.
    if (QCoreApplication::instance() && QCoreApplication::instance()->property("ravelinTest").toBool()) {
        std::fprintf(stderr, "ProcessExit::now(%d) in a test without a recorder\n", code);
        std::abort();
    }
    // _Exit runs no destructors or atexit handlers and may leave stdio buffers unwritten, so they
    // are flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

void ProcessExit::setRecorder(std::function<void(int)> recorder) {
    exitRecorder() = std::move(recorder);
}

bool ProcessExit::isRecording() {
    return static_cast<bool>(exitRecorder());
}

} // namespace ravelin
