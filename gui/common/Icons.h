#pragma once

#include <QIcon>
#include <QString>

namespace ravelin {

// One of the program's own pictures (app/icons, by name without ".svg"). Each comes as
// PNG files of the sizes the windows draw it at, rendered when the program was built, so
// every window's pictures share one style and no SVG support is needed at run time.
QIcon programIcon(const QString& name);

} // namespace ravelin
