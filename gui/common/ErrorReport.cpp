/*
 * Adds a closing full stop; an empty message becomes just ".".
 */
#include "gui/common/ErrorReport.h"

namespace ravelin {

QString errorReportText(const QString& message) {
    if (message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

} // namespace ravelin
