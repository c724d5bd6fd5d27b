/*
 * Finds addresses in UTF-16 Qt text.
 */
#pragma once

#include "AddressScan.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace ravelin {

// The strings are deep copies, so they outlive `text`.
QStringList ExtractAddresses(QStringView text);

} // namespace ravelin
