/*
 * Chooses where the remembered values live and moves them between that INI file and
 * RememberedValues. Reading takes the path from settingsReadPath and hands it to LoadSettings;
 * saving goes through SaveSettingsBesideProgram, which picks the target and leaves the writing to
 * SaveSettings. Both sides look at the installed marker, so their choices of folder must change
 * together, or an installed copy would not find what it saved.
 */
#include "gui/common/Settings.h"

#include "base/Error.h"
#include "gui/common/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ravelin {
namespace {

const QString kFileName = QStringLiteral("settings.ini");
const QString kSection = QStringLiteral("Options");

[[noreturn]] void unableToWrite(const QString& path) {
    throw Error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
}

} // namespace

bool IsInstalledCopy(const QString& programFolder) {
    return QFileInfo::exists(QDir(programFolder).filePath(QLatin1String(kInstalledMarker)));
}

QString settingsReadPath(const QString& programFolder, const QString& userFolder) {
    const QString beside = QDir(programFolder).filePath(kFileName);
    if (userFolder.isEmpty())
        return beside;
    const QString own = QDir(userFolder).filePath(kFileName);
    // The file beside the program is chosen only when it exists and the user's does not. With
    // neither there, the user's path is returned and LoadSettings turns the missing file into
    // defaults.
    if (IsInstalledCopy(programFolder))
        return QFileInfo::exists(own) || !QFileInfo::exists(beside) ? own : beside;
    return QFileInfo::exists(beside) ? beside : own;
}

RememberedValues LoadSettings(const QString& path, const RememberedValues& defaults) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return defaults;
    const IniFile ini(file.readAll());
    return {
        ini.value(kSection, QStringLiteral("Adres"), defaults.scanAddress, kSettingsValueLimit),
        ini.value(kSection, QStringLiteral("Site"), defaults.site, kSettingsValueLimit),
        ini.value(kSection, QStringLiteral("Check"), defaults.scanMode, kSettingsValueLimit),
    };
}

void SaveSettings(const QString& path, const RememberedValues& values) {
    // A read-only file is how its owner keeps the values as they are; replacing it in one
    // step would go round that. The mode bits decide, as the superuser's access check
    // never refuses.
    constexpr QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // A file that does not exist yet passes, since isFile() is false for it.
    if (const QFileInfo info(path); info.isFile() && (!info.isWritable() || !(info.permissions() & anyWrite)))
        unableToWrite(path);
    // Stays empty when there is no file yet; the first setValue then creates the section and the
    // others add to it.
    IniFile ini;
    if (QFile existing(path); existing.exists()) {
        // Rewriting a file we cannot read would lose whatever else it holds.
        if (!existing.open(QIODevice::ReadOnly))
            unableToWrite(path);
        ini = IniFile(existing.readAll());
    }
    ini.setValue(kSection, QStringLiteral("Adres"), values.scanAddress);
    ini.setValue(kSection, QStringLiteral("Site"), values.site);
    ini.setValue(kSection, QStringLiteral("Check"), values.scanMode);

    // The per-user folder may be missing at the first save; mkpath also succeeds when the folder
    // is already there.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        unableToWrite(path);
    QSaveFile file(path);
    // A short count from write() is a failure too. Throwing before commit() succeeds makes
    // QSaveFile drop its temporary file and leave the old one in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(ini.content()) != ini.content().size() ||
        !file.commit())
        unableToWrite(path);
}

QString SaveSettingsBesideProgram(const QString& programFolder, const QString& userFolder,
                                  const RememberedValues& values) {
    const QString beside = QDir(programFolder).filePath(kFileName);
    // An installed copy has no second choice: an error from the user's folder goes straight to the
    // caller.
    if (!userFolder.isEmpty() && IsInstalledCopy(programFolder)) {
        const QString own = QDir(userFolder).filePath(kFileName);
        SaveSettings(own, values);
        return own;
    }
    try {
        SaveSettings(beside, values);
        return beside;
    } catch (const Error&) {
        // Without a per-user folder there is nowhere left to save, so the error about the
        // program's own file is passed on.
        if (userFolder.isEmpty())
            throw;
    }
    const QString own = QDir(userFolder).filePath(kFileName);
    SaveSettings(own, values);
    return own;
}

} // namespace ravelin
