/*
 * Runs the open, save and folder dialogs around one state shared by the whole process, which
 * carries the last chosen folder from one dialog to the next. Each dialog function asks takeQueued
 * first: in test mode it returns the queued answer at once, shows no window and leaves the folder
 * as it was. Otherwise the dialog starts in startFolder(), and only a completed choice updates the
 * folder; a cancel gives an empty result. File dialogs shown to the user pass the reported filter
 * through offeredEntry before returning it.
 */
#include "gui/common/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <deque>

namespace ravelin {
namespace {
struct State {
    bool testMode = false;
    // Answers are taken in the order queued; an empty entry is a queued cancel.
    std::deque<std::optional<FileDialog::Result>> next;
    FileDialog::Offered offered;
    QString lastFolder; // of the last file or folder chosen, empty before the first
};
State& state() {
    static State state;
    return state;
}

void remember(const QString& chosenFolder) {
    state().lastFolder = chosenFolder;
}

// In test mode: records what the dialog offers and takes the queued answer (a dialog
// with nothing queued counts as cancelled).
struct Queued {
    // Needed beside `result`, which is empty both for a cancel in test mode and outside test mode,
    // where the real dialog must open.
    bool inTestMode = false;
    std::optional<FileDialog::Result> result;
};
Queued takeQueued(FileDialog::Offered offered) {
    auto& test = state();
    Queued queued;
    if (!test.testMode)
        return queued;
    queued.inTestMode = true;
    test.offered = std::move(offered);
    if (!test.next.empty()) {
        queued.result = std::move(test.next.front());
        test.next.pop_front();
    }
    return queued;
}

// A dialog told to hide the patterns may report the chosen entry by its name alone (Qt's
// own dialog does: "html files" for "html files (*.html)"), and a native one by the whole
// entry. Both lead back to the entry as offered, so that callers compare whole entries.
QString offeredEntry(const QStringList& filters, const QString& reported) {
    // A whole entry is looked for first, so one offered without patterns is found here too.
    if (filters.contains(reported))
        return reported;
    const QString name = reported.simplified();
    for (const QString& entry : filters) {
        // The last bracket is taken as the start of the patterns, so a name with brackets of its
        // own stays whole: "Text (old) (*.txt)" is compared as "Text (old)". Simplifying both
        // sides drops the space left before the bracket.
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        if (open >= 0 && entry.endsWith(QLatin1Char(')')) && entry.left(open).simplified() == name)
            return entry;
    }
    // An unmatched name, an empty one included, goes back as reported.
    return reported;
}
} // namespace

QString FileDialog::startFolder() {
    if (!state().lastFolder.isEmpty())
        return state().lastFolder;
    // The system can name a documents folder that does not exist on disk, hence the isDir() check.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

std::optional<FileDialog::Result> FileDialog::getOpenFileName(QWidget* owner, const QString& title,
                                                              const QString& filter) {
    // A queued filter comes back here exactly as queued, without the matching that getSaveFileName
    // does.
    if (auto queued = takeQueued({title, filter, {}, {}}); queued.inTestMode)
        return queued.result;
    QString chosenFilter;
    const QString path = QFileDialog::getOpenFileName(owner, title, startFolder(), filter, &chosenFilter,
                                                      QFileDialog::HideNameFilterDetails);
    if (path.isEmpty())
        return std::nullopt;
    remember(QFileInfo(path).absolutePath());
    return Result{path, offeredEntry(filter.split(QStringLiteral(";;")), chosenFilter)};
}

std::optional<FileDialog::Result> FileDialog::getSaveFileName(QWidget* owner, const QString& title,
                                                              const QStringList& filters,
                                                              const QString& selectedFilter,
                                                              const QString& fileName) {
    if (auto queued = takeQueued({title, filters.join(QStringLiteral(";;")), selectedFilter, fileName});
        queued.inTestMode) {
        // A name queued without a filter stands for a user who left the filter alone: it gets the
        // preselected entry, or else the first one offered. value(0) gives an empty string when no
        // filters were offered.
        if (queued.result)
            queued.result->filter = queued.result->filter.isEmpty()
                                        ? (selectedFilter.isEmpty() ? filters.value(0) : selectedFilter)
                                        : offeredEntry(filters, queued.result->filter);
        return queued.result;
    }
    QFileDialog dialog(owner, title, startFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog accepts the name of an existing file without asking, so any question about
    // overwriting is up to the caller.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(filters);
    // Selecting comes after setNameFilters because it picks among the filters already set.
    if (!selectedFilter.isEmpty())
        dialog.selectNameFilter(selectedFilter);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = dialog.selectedFiles().constFirst();
    remember(QFileInfo(path).absolutePath());
    return Result{path, offeredEntry(filters, dialog.selectedNameFilter())};
}

std::optional<QString> FileDialog::getExistingDirectory(QWidget* owner, const QString& title) {
    if (auto queued = takeQueued({title, {}, {}, {}}); queued.inTestMode) {
        if (!queued.result)
            return std::nullopt;
        return queued.result->path;
    }
    const QString dir =
        QFileDialog::getExistingDirectory(owner, title, startFolder(), QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return std::nullopt;
    // The chosen folder itself is kept, while the file dialogs keep the folder that holds the
    // file.
    remember(dir);
    return dir;
}

void FileDialog::setTestMode(bool on) {
    // Replacing the whole state also drops queued answers and the last offer, so nothing carries
    // over from one test to the next. The flag has to be set afterwards, or the reset would clear
    // it.
    state() = State{};
    state().testMode = on;
}

void FileDialog::setNextFileName(const QString& path, const QString& filter) {
    state().next.push_back(Result{path, filter});
}

void FileDialog::setNextCancel() {
    state().next.push_back(std::nullopt);
}

// Filled only in test mode. The reference is to the shared state, so the next dialog or a mode
// switch changes what it shows.
const FileDialog::Offered& FileDialog::lastOffered() {
    return state().offered;
}

} // namespace ravelin
