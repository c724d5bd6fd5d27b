#include "gui/folderscan/FolderScan.h"

#include "gui/addresses/AddressCollector.h"
#include "gui/addresses/AddressStrings.h"
#include "gui/intake/DocumentLoader.h"
#include "gui/intake/MainText.h"

#include <QDir>
#include <QDirIterator>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace ravelin {

const QStringList& FolderDocumentPatterns() {
    static const QStringList patterns{QStringLiteral("*.txt"), QStringLiteral("*.rtf"),
                                      QStringLiteral("*.htm"), QStringLiteral("*.html"),
                                      QStringLiteral("*.xml")};
    return patterns;
}

void ListFolderDocuments(const QString& folder, QStringList& files) {
    struct Entry {
        QString key; // upper case: the order of Windows' file systems
        QString name;
    };
    std::vector<Entry> entries;
    // System takes in broken symbolic links, so that a document that is listed but
    // cannot be read still ends the run with an error instead of vanishing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QString name = it.nextFileInfo().fileName();
        entries.push_back({name.toUpper(), std::move(name)});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.key, a.name) < std::tie(b.key, b.name);
    });

    QSet<QString> listed;
    listed.reserve(files.size() + qsizetype(entries.size()));
    for (const QString& name : std::as_const(files))
        listed.insert(name.toCaseFolded());
    for (const QString& pattern : FolderDocumentPatterns()) {
        // Every pattern is "*" and an extension: a name matches when it ends in that.
        const QStringView extension = QStringView(pattern).mid(1);
        for (const Entry& entry : entries) {
            if (!entry.name.endsWith(extension, Qt::CaseInsensitive))
                continue;
            const QString folded = entry.name.toCaseFolded();
            if (listed.contains(folded))
                continue;
            listed.insert(folded);
            files.append(entry.name);
        }
    }
}

QString FolderFieldText(const std::optional<QString>& picked) {
    if (!picked || picked->isEmpty())
        return {};
    QString folder = QDir::toNativeSeparators(*picked);
    // Also gives a bare drive such as "D:" its separator.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

void RunFolderScan(FolderScanHooks& hooks, MainText& mainText, AddressCollector& collector,
                   std::chrono::milliseconds yieldInterval) {
    hooks.setFiles({});
    if (hooks.folder().isEmpty()) {
        hooks.warningBox(QStringLiteral("Не выбрана папка для сканирования!"));
        return;
    }
    QStringList files;
    ListFolderDocuments(hooks.folder(), files);
    hooks.setFiles(files);
    hooks.setStatusText(QStringLiteral("Найдено файлов: ") + QString::number(files.size()));
    hooks.selectFirstFile();
    if (files.isEmpty()) {
        hooks.warningBox(QStringLiteral("Ничего не найдено!"));
        return;
    }

    struct RunIndicators {
        FolderScanHooks& hooks;
        explicit RunIndicators(FolderScanHooks& h) : hooks(h) { hooks.setRunIndicators(true); }
        ~RunIndicators() { hooks.setRunIndicators(false); }
        RunIndicators(const RunIndicators&) = delete;
        RunIndicators& operator=(const RunIndicators&) = delete;
    } indicators(hooks);

    // Every yield repaints what changed; one per document and per address would cost
    // far more than reading and extracting them. For the same reason the addresses
    // found since the last yield are listed together right before the next one: nothing
    // is painted in between, and a row and a count for each cost more than the reading.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> lastYield;
    QStringList found;
    const auto list = [&] {
        if (!found.isEmpty())
            collector.AppendFoundAddresses(std::exchange(found, {}));
    };
    const auto yieldIfDue = [&] {
        if (lastYield && Clock::now() - *lastYield < yieldInterval)
            return;
        list();
        hooks.yield();
        lastYield = Clock::now();
    };

    try {
        for (const QString& name : std::as_const(files)) {
            yieldIfDue();
            // The folder may have been changed in the meantime: the rest is looked up there.
            LoadDocument(mainText, hooks.folder() + name);
            const QStringList matches = ExtractAddressStrings(QStringView(mainText.plainText()));
            for (const QString& address : matches) {
                yieldIfDue();
                found.append(address);
            }
        }
    } catch (...) {
        list(); // what was found before the document that could not be read stays
        throw;
    }
    list();
}

} // namespace ravelin
