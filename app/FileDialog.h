#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace ravelin {

// The system's file and folder dialogs; a filter entry shows its name, not its patterns.
// Tests queue the next result instead of showing a dialog: a file name (with the filter
// chosen), or a cancel.
class FileDialog {
public:
    struct Result {
        QString path;
        QString filter; // the filter entry the user chose
    };

    // Empty result on cancel.
    static std::optional<Result> getOpenFileName(QWidget* owner, const QString& title, const QString& filter);
    // `filters` in order; `selectedFilter` and `fileName` are offered first.
    static std::optional<Result> getSaveFileName(QWidget* owner, const QString& title,
                                                 const QStringList& filters, const QString& selectedFilter,
                                                 const QString& fileName);
    static std::optional<QString> getExistingDirectory(QWidget* owner, const QString& title);

    // Test seam. In test mode a dialog with nothing queued counts as cancelled.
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
