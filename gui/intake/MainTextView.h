#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QTextEdit;

namespace ravelin {

class MainText;
class PlainTextViewer;

// The main window's view of the main text: read-only, long lines wrapped, vertical scroll
// bar only. Plain text goes to a viewer whose cost does not grow with the text; an RTF
// document is shown formatted in a rich view.
class MainTextView : public QWidget {
    Q_OBJECT
public:
    explicit MainTextView(MainText& text, QWidget* parent = nullptr);
    ~MainTextView() override;

    // What screen readers call either view; nothing on screen names the pane.
    static const QString kAccessibleName;

    bool showsRichText() const;
    PlainTextViewer* plainView() const;
    QTextEdit* richView() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ravelin
