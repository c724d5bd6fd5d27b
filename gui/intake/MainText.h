#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>

class QTextDocument;

namespace ravelin {

// The document being scanned, as the main window's text view shows it. Extraction reads
// plainText() directly; the view shows either the plain text or, for an RTF document,
// the rich document.
class MainText : public QObject {
    Q_OBJECT
public:
    explicit MainText(QObject* parent = nullptr);
    ~MainText() override;

    // The largest document shown formatted; a bigger one (or one that grows past it by
    // appends) is shown as plain text, since a rich view's cost grows with its document.
    static constexpr qsizetype kMaxRichChars = 4'000'000;

    const QString& plainText() const { return plain_; }
    bool isEmpty() const { return plain_.isEmpty(); }
    // Non-null while an RTF document is shown.
    const QTextDocument* richDocument() const { return rich_.get(); }
    QTextDocument* richDocument() { return rich_.get(); }

    void setPlainText(QString text);
    // `plain` is the document's text as extraction sees it.
    void setRichDocument(std::unique_ptr<QTextDocument> document, QString plain);
    void clear();
    // Adds `text` as one more line after the existing content (an empty line added to an
    // empty content leaves a line break). Amortised cost in proportion to `text`.
    void append(QStringView text);

signals:
    // The whole content was replaced (load, clear), or a rich document became plain text.
    // The previous rich document is still alive while this is emitted.
    void reset();
    // Text was added at the end; `from` is the old length of plainText().
    void appended(qsizetype from);

private:
    QString plain_;
    std::unique_ptr<QTextDocument> rich_;
};

} // namespace ravelin
