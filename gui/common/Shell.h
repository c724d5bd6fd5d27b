#pragma once

#include <QUrl>

#include <functional>

namespace ravelin {

// The system shell's "open": files with their viewer, web addresses with the browser,
// "mailto:" with the mail program. Failures are not reported to the user.
// Tests install a recorder instead of the system.
class Shell {
public:
    static void open(const QUrl& url);
    static void setRecorder(std::function<void(const QUrl&)> recorder); // empty: back to the system
};

// Thrown by ProcessExit::now under a test recorder, so that nothing after the exit runs;
// the command wrapper swallows it.
struct ProcessExitRecorded {};

// Ends the process at once, no further window events handled. Tests install a recorder
// so that the test process lives on.
class ProcessExit {
public:
    [[noreturn]] static void now(int code = 0);
    static void setRecorder(std::function<void(int)> recorder); // empty: really exit
    static bool isRecording();
};

} // namespace ravelin
