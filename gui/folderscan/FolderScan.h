#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace ravelin {

class AddressCollector;
class MainText;

// The document patterns of a folder scan, in the order they are searched.
const QStringList& FolderDocumentPatterns();

// Appends to `files` the names (no path) of the documents in `folder`: for each pattern in
// turn, the folder's entries whose names match it with letter case ignored, hidden and
// system files included, directories and subfolders' contents left out, and a name the
// list already holds (letter case ignored) not added again. Within one pattern the names
// come in the order Windows' file systems keep them, by their upper-case forms, so a run
// lists the same order on every system. An unreadable folder adds nothing.
void ListFolderDocuments(const QString& folder, QStringList& files);

// What the folder field shows after the folder dialog: the picked folder ending in the
// directory separator, or empty when the dialog was cancelled.
QString FolderFieldText(const std::optional<QString>& picked);

// What a folder scan needs from its window.
class FolderScanHooks {
public:
    virtual ~FolderScanHooks() = default;

    // The folder field's current text; read afresh for every document.
    virtual QString folder() const = 0;
    virtual void setFiles(const QStringList& names) = 0;
    virtual void selectFirstFile() = 0;
    virtual void setStatusText(const QString& text) = 0;
    // While a run is under way its Start button is disabled and the state label shown.
    virtual void setRunIndicators(bool running) = 0;
    virtual void warningBox(const QString& text) = 0;
    // Handle the window events that are pending, then return.
    virtual void yield() = 0;
};

// How often a folder scan lets its windows handle their events: often enough to keep
// them painted and responsive, seldom enough that painting does not outweigh reading.
inline constexpr std::chrono::milliseconds kFolderScanYieldInterval{40};

// Start: lists the documents of the folder, loads each into the main text in turn and
// appends every address found in it to the found-address list, without removing
// duplicates. Before each document and each address it yields, at most once per
// `yieldInterval` (and always before the first document); the addresses found since
// the last yield are listed right before the next one and at the end. A document that
// cannot be read ends the run with ravelin::Error; what was found until then is listed,
// and the run indicators are restored in any case.
void RunFolderScan(FolderScanHooks& hooks, MainText& mainText, AddressCollector& collector,
                   std::chrono::milliseconds yieldInterval = kFolderScanYieldInterval);

} // namespace ravelin
