/*
 * Shows the platform's open, save and folder dialogs and gives back what was chosen, or an empty
 * optional on cancel. Each dialog function first passes what it would offer to takeQueued; in test
 * mode that answer is returned at once and no QFileDialog is made. The mode, the queued answers
 * and the last offer sit in one static state that lives as long as the program.
 */
#include "FileDialog.h"

#include <QFileDialog>

#include <deque>

namespace ravelin {
namespace {
struct TestState {
    bool on = false;
    // Answers leave from the front in the order they were queued; an empty optional in the queue
    // is a cancel.
    std::deque<std::optional<FileDialog::Result>> next;
    FileDialog::Offered offered;
};
TestState& testState() {
    static TestState state;
    return state;
}

// In test mode: records what the dialog offers and takes the queued answer (a dialog
// with nothing queued counts as cancelled).
struct Queued {
    // Callers must look at this first: the result is empty both for a cancel in test mode and
    // outside test mode.
    bool inTestMode = false;
    std::optional<FileDialog::Result> result;
};
Queued takeQueued(FileDialog::Offered offered) {
    auto& test = testState();
    Queued queued;
    if (!test.on)
        return queued;
    queued.inTestMode = true;
    test.offered = std::move(offered);
    if (!test.next.empty()) {
        queued.result = std::move(test.next.front());
        test.next.pop_front();
    }
    return queued;
}
} // namespace

std::optional<FileDialog::Result> FileDialog::getOpenFileName(QWidget* owner, const QString& title,
                                                              const QString& filter) {
    if (auto queued = takeQueued({title, filter, {}, {}}); queued.inTestMode)
        return queued.result;
    QString chosenFilter;
    const QString path = QFileDialog::getOpenFileName(owner, title, {}, filter, &chosenFilter,
                                                      QFileDialog::HideNameFilterDetails);
    if (path.isEmpty())
        return std::nullopt;
    return Result{path, chosenFilter};
}

std::optional<FileDialog::Result> FileDialog::getSaveFileName(QWidget* owner, const QString& title,
                                                              const QStringList& filters,
                                                              const QString& selectedFilter,
                                                              const QString& fileName) {
    if (auto queued = takeQueued({title, filters.join(QStringLiteral(";;")), selectedFilter, fileName});
        queued.inTestMode) {
        // An answer queued without a filter gets the one the dialog would have preselected: the
        // selected filter, or else the first entry. With no filters at all, value(0) gives an
        // empty string.
        if (queued.result && queued.result->filter.isEmpty())
            queued.result->filter = selectedFilter.isEmpty() ? filters.value(0) : selectedFilter;
        return queued.result;
    }
    QFileDialog dialog(owner, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog accepts the name of an existing file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(filters);
    if (!selectedFilter.isEmpty())
        dialog.selectNameFilter(selectedFilter);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Result{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

std::optional<QString> FileDialog::getExistingDirectory(QWidget* owner, const QString& title) {
    if (auto queued = takeQueued({title, {}, {}, {}}); queued.inTestMode) {
        if (!queued.result)
            return std::nullopt;
        return queued.result->path;
    }
    const QString dir = QFileDialog::getExistingDirectory(owner, title, {}, QFileDialog::ShowDirsOnly);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

void FileDialog::setTestMode(bool on) {
    // Switching the mode either way drops queued answers and the last offer, so answers have to be
    // queued after this call.
    testState() = TestState{};
    testState().on = on;
}

void FileDialog::setNextFileName(const QString& path, const QString& filter) {
    testState().next.push_back(Result{path, filter});
}

void FileDialog::setNextCancel() {
    testState().next.push_back(std::nullopt);
}

const FileDialog::Offered& FileDialog::lastOffered() {
    return testState().offered;
}

} // namespace ravelin
