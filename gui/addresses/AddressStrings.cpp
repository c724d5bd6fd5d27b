#include "gui/addresses/AddressStrings.h"

namespace ravelin {

QStringList ExtractAddressStrings(QStringView text) {
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    // The places first, then the list made at its full size: growing a list of a million
    // strings step by step costs more than the matching.
    const std::vector<AddressSpan> spans =
        FindAddresses(std::u16string_view(units, static_cast<std::size_t>(text.size())));
    QStringList out;
    out.reserve(static_cast<qsizetype>(spans.size()));
    for (const AddressSpan& s : spans)
        out.append(QString(reinterpret_cast<const QChar*>(units + s.pos), static_cast<qsizetype>(s.len)));
    return out;
}

} // namespace ravelin
