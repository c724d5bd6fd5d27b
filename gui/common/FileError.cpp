/*
 * Turns the failure a file object holds into a short Russian reason for the user. It goes from the
 * most exact source to the vaguest: whether the name is that of a folder, then the system's
 * message matched against a table of known codes, then the general kind of error Qt recorded. Call
 * it while the file still holds its error, since reopening the file clears it.
 */
#include "gui/common/FileError.h"

#include <QFileDevice>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace ravelin {

namespace {

struct Reason {
    int code; // as the system reports it: errno, or the Windows error code
    const char* text;
};

// Qt keeps only the system's text of a failure, so the code is found again by its text.
#ifdef Q_OS_WIN
constexpr Reason kReasons[] = {
    {ERROR_FILE_NOT_FOUND, "нет такого файла"},
    {ERROR_PATH_NOT_FOUND, "нет такой папки"},
    {ERROR_ACCESS_DENIED, "нет доступа"},
    {ERROR_SHARING_VIOLATION, "файл занят другой программой"},
    {ERROR_LOCK_VIOLATION, "файл занят другой программой"},
    {ERROR_WRITE_PROTECT, "диск защищён от записи"},
    {ERROR_HANDLE_DISK_FULL, "на диске нет места"},
    {ERROR_DISK_FULL, "на диске нет места"},
    {ERROR_INVALID_NAME, "недопустимое имя файла"},
    {ERROR_FILENAME_EXCED_RANGE, "слишком длинное имя файла"},
    {ERROR_TOO_MANY_OPEN_FILES, "открыто слишком много файлов"},
    {ERROR_NOT_ENOUGH_MEMORY, "недостаточно памяти"},
    {ERROR_NOT_READY, "устройство не готово"},
};
#else
// Codes may share a text, as EACCES and EPERM do. Order matters only if the system words two codes
// alike: the first entry then wins.
constexpr Reason kReasons[] = {
    {ENOENT, "нет такого файла или папки"},
    {EACCES, "нет доступа"},
    {EPERM, "нет доступа"},
    {ENOSPC, "на диске нет места"},
    {EDQUOT, "на диске нет места"},
    {EROFS, "диск доступен только для чтения"},
    {EISDIR, "это папка"},
    {ENOTDIR, "часть пути не является папкой"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов"},
    {EIO, "ошибка ввода-вывода"},
    {ELOOP, "слишком много символических ссылок"},
    {ETXTBSY, "файл занят"},
    {EBUSY, "файл занят"},
    {EFBIG, "файл слишком большой"},
    {ENXIO, "устройство недоступно"},
    {ENODEV, "устройство недоступно"},
    {ENOMEM, "недостаточно памяти"},
};
#endif

} // namespace

QString FileErrorReason(const QFileDevice& file) {
    // Qt words this one itself.
    if (!file.fileName().isEmpty() && QFileInfo(file.fileName()).isDir())
        return QStringLiteral("это папка");
    // qt_error_string words a code as Qt does when it records a system failure, so equal texts
    // mean the same code. On a full disk the message equals the one for ENOSPC, and the result is
    // "на диске нет места".
    const QString system = file.errorString();
    for (const Reason& reason : kReasons)
        if (qt_error_string(reason.code) == system)
            return QString::fromUtf8(reason.text);
    // Reached when no listed code has this message, for example because Qt worded it itself; what
    // remains is the kind of operation that failed.
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::OpenError:
        return QStringLiteral("файл не открывается");
    case QFileDevice::ResourceError:
        return QStringLiteral("не хватает системных ресурсов");
    case QFileDevice::PermissionsError:
        return QStringLiteral("нет доступа");
    // Also covers a file with no error recorded, so the reason is never empty.
    default:
        return QStringLiteral("ошибка файла");
    }
}

} // namespace ravelin
