#include "gui/common/SystemShell.h"

#include <QDir>

#include <windows.h>

#include <shellapi.h>

namespace ravelin {

// The shell's "open" verb with no owner window, no parameters and no working folder:
// Help.chm goes to the help viewer, web addresses to the browser, "mailto:" to the
// mail program. Local files are handed over by their native path in UTF-16, so that
// Cyrillic folder names survive.
void openWithSystemShell(const QUrl& url) {
    const QString target =
        url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString(QUrl::FullyEncoded);
    ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(target.utf16()), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

} // namespace ravelin
