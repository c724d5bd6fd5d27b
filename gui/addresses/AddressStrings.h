/*
 * Turns a text into the list of addresses found in it, duplicates included.
 */
#pragma once

#include "matcher/AddressPattern.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace ravelin {

QStringList ExtractAddressStrings(QStringView text);

} // namespace ravelin
