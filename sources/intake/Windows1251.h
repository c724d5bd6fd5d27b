#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace ravelin {

// windows-1251, the code page of the program's users, through the program's own table:
// the same bytes on every system, with or without the platform's converters.
QString DecodeWindows1251(QByteArrayView bytes);
// A character the code page lacks becomes "?". One UTF-16 unit is one byte, so a
// character outside the Basic Multilingual Plane becomes "??".
QByteArray EncodeWindows1251(QStringView text);

} // namespace ravelin
