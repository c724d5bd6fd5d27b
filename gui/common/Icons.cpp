/*
 * Gathers every file in the resource folder named after the picture into one icon; a name without
 * a folder gives a null icon.
 */
#include "gui/common/Icons.h"

#include <QDir>
#include <QFileInfo>

namespace ravelin {

QIcon programIcon(const QString& name) {
    QIcon picture;
    const QDir sizes(QStringLiteral(":/icons/") + name);
    for (const QFileInfo& file : sizes.entryInfoList(QDir::Files))
        picture.addFile(file.filePath());
    return picture;
}

} // namespace ravelin
