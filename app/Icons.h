#pragma once

#include <QIcon>
#include <QString>

namespace ravelin {

// One of the program's own pictures (app/icons, by name without ".svg"), drawn from its
// SVG at whatever size a control asks, so every window's pictures share one style.
QIcon programIcon(const QString& name);

} // namespace ravelin
