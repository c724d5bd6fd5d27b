#include "AddressMatcher.h"

namespace ravelin {

QStringList ExtractAddresses(QStringView text) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    // Counting first costs a fraction of growing a list of a million strings step by step.
    QStringList out;
    out.reserve(static_cast<qsizetype>(CountAddresses(units)));
    ForEachAddress(units, [&](std::size_t pos, std::size_t len) {
        out.append(QString(reinterpret_cast<const QChar*>(units.data() + pos), static_cast<qsizetype>(len)));
    });
    return out;
}

} // namespace ravelin
