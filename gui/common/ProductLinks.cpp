/*
 * Builds the site and support mail addresses from the product constants and passes them to
 * Shell::open, where a test recorder can catch them.
 */
#include "gui/common/ProductLinks.h"

#include "gui/common/Shell.h"
#include "ravelin/Product.h"

#include <QString>
#include <QUrl>

namespace ravelin {

void openProductSite() {
    Shell::open(QUrl(QString::fromUtf8(product::kSite)));
}

void writeToSupport() {
    Shell::open(QUrl(QStringLiteral("mailto:") + QString::fromUtf8(product::kSupportEmail) +
                     QStringLiteral("?Subject=") + QString::fromUtf8(product::kName)));
}

} // namespace ravelin
