#pragma once

#include <QByteArray>
#include <QString>

namespace ravelin {

// An INI file in memory, read and updated the way the system's private-profile
// functions do it: section and key names compared without letter case, the first of
// duplicate sections or keys wins, surrounding blanks and one pair of enclosing quotes
// dropped from a value read back, and an update that rewrites only the line of its key,
// keeping every other section, key, comment and blank line as it was.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QByteArray content) : content_(std::move(content)) {}

    const QByteArray& content() const { return content_; }

    // The value of `key` in `section`, or `defaultValue` when either is missing. A value
    // longer than `byteLimit` bytes (when not negative) is cut to it. Values are read as
    // UTF-8 when they are valid UTF-8, otherwise as windows-1251, the code page files
    // written on a Russian system hold.
    QString value(const QString& section, const QString& key, const QString& defaultValue = {},
                  qsizetype byteLimit = -1) const;
    // Sets `key` in `section`, adding the key (after the section's last entry) or the
    // section (at the end) when missing. Line breaks in the value become spaces: the
    // format has no way to hold them, and one would start a key of its own. The value is
    // written in windows-1251, as the profile functions of a Russian system write it,
    // when every character of it fits; otherwise, and when its windows-1251 bytes would
    // read back as UTF-8, in UTF-8.
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    QByteArray content_;
};

} // namespace ravelin
