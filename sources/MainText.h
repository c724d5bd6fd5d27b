#pragma once

#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>

class QTextDocument;

namespace ravelin {

// The document being scanned (Memo1's content). Extraction reads plainText() directly;
// the view shows either the plain text or, for an RTF document, the rich document.
class MainText : public QObject {
    Q_OBJECT
public:
    explicit MainText(QObject* parent = nullptr);
    ~MainText() override;

    const QString& plainText() const { return plain_; }
    bool isEmpty() const { return plain_.isEmpty(); }
    // Non-null while an RTF document is shown.
    const QTextDocument* richDocument() const { return rich_.get(); }

    void setPlainText(QString text);
    // `plain` is the document's text as extraction sees it.
    void setRichDocument(std::unique_ptr<QTextDocument> document, QString plain);
    void clear();
    // Adds `text` as one more line after the existing content.
    void append(QStringView text);

signals:
    // The whole content was replaced (load, clear).
    void reset();
    // Text was added at the end; `from` is the old length of plainText().
    void appended(qsizetype from);

private:
    QString plain_;
    std::unique_ptr<QTextDocument> rich_;
};

} // namespace ravelin
