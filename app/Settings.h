#pragma once

#include <QString>

namespace ravelin {

// The values the program keeps between runs (section "Options" of "settings.ini").
// Held at run time by the main window; the names are those of the fields that carried them.
struct RememberedValues {
    QString pat;     // "Adres": the last internet-scan address
    QString all;     // "Site": carried through unchanged
    QString number3; // "Check": the last internet-scan mode, "1" or "3"
};

// A value read back is cut to this many bytes, as the profile functions' buffer did.
inline constexpr qsizetype kSettingsValueLimit = 2047;

// Where "settings.ini" lives: beside the program when that folder can be written (a
// portable copy), otherwise in `userFolder`, the per-user configuration folder, so that
// an install under a read-only folder still remembers its values.
QString settingsFilePath(const QString& programFolder, const QString& userFolder);

// Reads the three values; a missing file, section or key leaves the default.
RememberedValues LoadSettings(const QString& path, const RememberedValues& defaults);
// Updates the three keys in place, keeping the rest of the file, and replaces the file
// in one step, so that a failure midway leaves the old file whole. Throws
// ravelin::Error "Unable to write to <path>" when the file cannot be written.
void SaveSettings(const QString& path, const RememberedValues& values);

} // namespace ravelin
