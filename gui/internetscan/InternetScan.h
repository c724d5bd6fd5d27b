#pragma once

#include "gui/internetscan/LinkClient.h"
#include "gui/internetscan/LinkList.h"
#include "gui/internetscan/PageFetcher.h"

#include <QByteArray>
#include <QString>

namespace ravelin {

// What the internet scan needs from its window (InternetScanWindow) and, through it, the
// main window. The window implements it; tests use a recording double.
class InternetScanHooks {
public:
    virtual ~InternetScanHooks() = default;

    virtual bool singleAddressMode() = 0; // the single-address option checked
    virtual bool linkListMode() = 0;      // the link-list option checked
    virtual QString address() = 0;        // the address field
    virtual qsizetype linkCount() = 0;    // rows of the link list, as they are now
    virtual Link link(qsizetype row) = 0;
    virtual void selectLink(qsizetype row) = 0;
    virtual void setScanButtonEnabled(bool enabled) = 0; // the scan button
    virtual void setProgressVisible(bool visible) = 0;   // the progress bar
    virtual void setProgressMaximum(qsizetype maximum) = 0;
    virtual void setProgressPosition(qsizetype position) = 0;
    virtual qsizetype progressPosition() = 0;
    virtual void warningBox(const QString& text) = 0;
    // Replaces the main text with a fetched page, read like a document.
    virtual void loadPage(const QByteArray& body) = 0;
    // Adds text as one more line of the main text.
    virtual void appendToMainText(const QString& text) = 0;
    // The main window's Start toolbar command.
    virtual void startCommand() = 0;
    // Asks the window to close once the scan handler has returned.
    virtual void requestClose() = 0;
    // Handle the window events that are pending, then return.
    virtual void yield() = 0;
};

// The texts of the scan's warnings.
namespace scanText {
inline const QString kNoAddress = QStringLiteral("Укажите http адрес для сканирования!");
inline const QString kBadAddress =
    QStringLiteral("Адрес указан в неверном формате!Введите адрес через http://");
inline const QString kEmptyList = QStringLiteral("Внимание! Список ссылок пуст!");
QString addressFailed(const QString& address, const QString& reason);
// The page arrived in part, and that part is scanned.
QString addressCutShort(const QString& address, const QString& reason, qint64 bytesArrived);
QString linkFailed(const QString& link, const QString& reason);
} // namespace scanText

// The internet scan's logic: the single address through the page fetcher, a link list
// through the link client, then the extraction run. Lives as long as its window, so the
// fetchers keep their cookies and the link client its previous request.
class InternetScan {
public:
    explicit InternetScan(InternetScanHooks& hooks, HttpSettings settings = {});

    // The "Сканировать" button. Failures end it silently where they occur.
    void RunInternetScan();

    PageFetcher& pageFetcher() { return fetcher_; }
    LinkClient& linkClient() { return client_; }

private:
    void scanAddress();
    // False when the run ended early and the handler must stop.
    bool scanLinks();

    InternetScanHooks& hooks_;
    PageFetcher fetcher_;
    LinkClient client_;
};

} // namespace ravelin
