#pragma once

#include <QString>

namespace ravelin {

// The values the program keeps between runs (section "Options" of "settings.ini").
// Held at run time by the main window.
struct RememberedValues {
    QString scanAddress; // "Adres": the last internet-scan address
    QString site;        // "Site": carried through unchanged
    QString scanMode;    // "Check": the last internet-scan mode, "1" or "3"
};

// A value read back is cut to this many bytes, as the profile functions' buffer did.
inline constexpr qsizetype kSettingsValueLimit = 2047;

// The installer leaves this file beside the program it installs. Such a copy keeps its
// settings in the per-user folder whether or not its own folder can be written, so that
// where they live does not depend on the rights or the file virtualisation of the
// system; a copy without it (the portable one) keeps them beside itself.
inline constexpr char kInstalledMarker[] = "installed.txt";
bool IsInstalledCopy(const QString& programFolder);

// The file read at start-up. A portable copy: "settings.ini" beside the program whenever
// it is there, also when nobody may change it (a copy prepared by its owner carries its
// values that way); the one in `userFolder`, the per-user configuration folder, only when
// there is none beside the program. An installed copy: the user's own file; without one,
// a file beside the program (an older version wrote it there, or the administrator put
// it there as the starting values), once, until the first close writes the user's.
QString settingsReadPath(const QString& programFolder, const QString& userFolder);

// Reads the three values; a missing file, section or key leaves the default.
RememberedValues LoadSettings(const QString& path, const RememberedValues& defaults);
// Updates the three keys in place, keeping the rest of the file, and replaces the file
// in one step, so that a failure midway leaves the old file whole. Throws
// ravelin::Error "Unable to write to <path>" when the file cannot be written.
void SaveSettings(const QString& path, const RememberedValues& values);
// Saves beside the program when the file there can be written, otherwise in the per-user
// folder, so that a read-only file or install folder does not lose the values; an
// installed copy saves in the per-user folder alone. Nothing is tried before the save
// itself. Returns the file written; when neither can be, throws the error of the per-user
// file (of the program's own without a per-user folder).
QString SaveSettingsBesideProgram(const QString& programFolder, const QString& userFolder,
                                  const RememberedValues& values);

} // namespace ravelin
