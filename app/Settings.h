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

} // namespace ravelin
