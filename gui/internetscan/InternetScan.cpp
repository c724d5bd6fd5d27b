#include "gui/internetscan/InternetScan.h"

namespace ravelin {

namespace scanText {
// The address or link stands in quotes: it may end in anything, "!" or "." included.
QString addressFailed(const QString& address, const QString& reason) {
    return QStringLiteral("Не удалось загрузить адрес «%1»!\nПричина: %2.").arg(address, reason);
}
QString addressCutShort(const QString& address, const QString& reason, qint64 bytesArrived) {
    return QStringLiteral("Страница по адресу «%1» загружена не полностью!\nПричина: %2.\n"
                          "Будет просканирована полученная часть: %3.")
        .arg(address, reason, sizeText(bytesArrived));
}
QString linkFailed(const QString& link, const QString& reason) {
    return QStringLiteral("Не удалось загрузить ссылку «%1»!\nПричина: %2.").arg(link, reason);
}
} // namespace scanText

InternetScan::InternetScan(InternetScanHooks& hooks, HttpSettings settings)
    : hooks_(hooks), fetcher_(settings), client_(settings) {}

void InternetScan::RunInternetScan() {
    if (hooks_.singleAddressMode())
        scanAddress();
    if (hooks_.linkListMode() && !scanLinks())
        return;
    hooks_.setScanButtonEnabled(true);
    hooks_.startCommand();
    hooks_.requestClose();
}

void InternetScan::scanAddress() {
    // Pasted addresses often bring blanks along.
    const QString address = hooks_.address().trimmed();
    if (address.isEmpty()) {
        hooks_.warningBox(scanText::kNoAddress);
        return;
    }
    if (!address.startsWith(QLatin1String("http://"), Qt::CaseSensitive)) {
        hooks_.warningBox(scanText::kBadAddress);
        return;
    }
    hooks_.setScanButtonEnabled(false);
    const FetchResult page = fetcher_.FetchPage(address);
    if (!page.body) {
        // Going on silently would scan the old main text as if it were the page.
        hooks_.warningBox(scanText::addressFailed(address, page.failure));
        return;
    }
    if (page.partial())
        hooks_.warningBox(scanText::addressCutShort(address, page.failure, page.body->size()));
    hooks_.loadPage(*page.body);
    hooks_.requestClose();
    hooks_.startCommand();
}

bool InternetScan::scanLinks() {
    const qsizetype count = hooks_.linkCount();
    if (count == 0) {
        hooks_.warningBox(scanText::kEmptyList);
        return false;
    }
    hooks_.setScanButtonEnabled(false);
    hooks_.setProgressPosition(0);
    hooks_.setProgressVisible(true);
    hooks_.setProgressMaximum(count);
    for (qsizetype row = 0; row < count; ++row) {
        hooks_.yield();
        // The list may have been replaced during the yield; a shorter one ends the run
        // like a failed request.
        if (row >= hooks_.linkCount())
            return false;
        hooks_.selectLink(row);
        const Link link = hooks_.link(row);
        const FetchResult page = client_.get(link.bytes);
        if (!page.body) {
            hooks_.warningBox(scanText::linkFailed(link.text, page.failure));
            return false;
        }
        hooks_.appendToMainText(PageText(*page.body));
        hooks_.setProgressPosition(hooks_.progressPosition() + 1);
    }
    hooks_.setProgressPosition(count);
    hooks_.setProgressVisible(false);
    return true;
}

} // namespace ravelin
