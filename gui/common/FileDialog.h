#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace ravelin {

// The system's file and folder dialogs; a filter entry shows its name, not its patterns.
// Every dialog starts in the folder of the last file or folder chosen in any of them; the
// first one of a run starts in the user's documents folder (the home folder when there is
// none), never in the working folder, which for an installed copy is the program's own.
// Tests queue the next result instead of showing a dialog: a file name (with the filter
// chosen), or a cancel.
class FileDialog {
public:
    struct Result {
        QString path;
        // The filter entry the user chose, always as it was offered ("html files (*.html)"),
        // whichever form the dialog reports it in.
        QString filter;
    };

    // Empty result on cancel.
    static std::optional<Result> getOpenFileName(QWidget* owner, const QString& title, const QString& filter);
    // `filters` in order; `selectedFilter` and `fileName` are offered first.
    static std::optional<Result> getSaveFileName(QWidget* owner, const QString& title,
                                                 const QStringList& filters, const QString& selectedFilter,
                                                 const QString& fileName);
    static std::optional<QString> getExistingDirectory(QWidget* owner, const QString& title);

    // The folder the next dialog starts in.
    static QString startFolder();

    // Test seam. In test mode a dialog with nothing queued counts as cancelled. Switching
    // either way also forgets the folder last used.
    static void setTestMode(bool on);
    static void setNextFileName(const QString& path, const QString& filter = {});
    static void setNextCancel();
    // What the last dialog offered (filters joined by ";;", selected filter, file name).
    struct Offered {
        QString title;
        QString filters;
        QString selectedFilter;
        QString fileName;
    };
    static const Offered& lastOffered();
};

} // namespace ravelin
