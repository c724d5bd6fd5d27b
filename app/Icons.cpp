/*
 * Loads the program's SVG icons by name, registering the compiled-in resources on first use.
 */
#include "Icons.h"

static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace ravelin {

QIcon programIcon(const QString& name) {
    static const bool loaded = (initResources(), true);
    (void)loaded;
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

} // namespace ravelin
