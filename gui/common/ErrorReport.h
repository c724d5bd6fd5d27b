#pragma once

#include "base/Error.h"
#include "gui/common/ErrorText.h"
#include "gui/common/MessageBox.h"
#include "gui/common/Shell.h"

#include <QString>

#include <exception>
#include <new>
#include <utility>

class QWidget;

namespace ravelin {

// The error's text as the error report shows it: a full stop added when it lacks one.
QString errorReportText(const QString& message);

// Every command handler runs inside this: an exception ends the command and is shown in
// the stop-icon box owned by `owner`; no exception ever crosses Qt's event loop.
template <class F> void runCommand(QWidget* owner, F&& command) noexcept {
    try {
        std::forward<F>(command)();
    } catch (const ProcessExitRecorded&) {
    } catch (const Error& e) {
        MessageBox::error(owner, errorReportText(ErrorText(e)));
    } catch (const std::bad_alloc&) {
        MessageBox::error(owner, errorReportText(QStringLiteral("Недостаточно памяти")));
    } catch (const std::exception& e) {
        // The library's own words are English; they still tell a developer what failed.
        MessageBox::error(
            owner,
            errorReportText(
                QStringLiteral("Внутренняя ошибка программы: %1").arg(QString::fromLocal8Bit(e.what()))));
    } catch (...) {
        MessageBox::error(owner, errorReportText(QStringLiteral("Неизвестная ошибка")));
    }
}

// For the handlers that swallow every error silently (Open, the internet scan).
template <class F> void runSilently(F&& command) noexcept {
    try {
        std::forward<F>(command)();
    } catch (const ProcessExitRecorded&) {
    } catch (...) {
    }
}

} // namespace ravelin
