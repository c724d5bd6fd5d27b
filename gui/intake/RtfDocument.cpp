/*
 * Builds a QTextDocument from parsed RTF: paragraph ends cut the text into blocks, and run starts
 * cut each block into pieces that carry one character format. Paragraphs and runs are walked side
 * by side with a position that only moves forward, so both lists must be in text order. Two
 * helpers turn the reader's formats and alignments into Qt's.
 */
#include "gui/intake/RtfDocument.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ravelin {

namespace {

QTextCharFormat toCharFormat(const RtfCharFormat& f) {
    QTextCharFormat format;
    format.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(f.italic);
    format.setFontUnderline(f.underline);
    format.setFontStrikeOut(f.strikeOut);
    // Sizes come in half points, so 25 becomes 12.5 pt; zero or less leaves the size unset and the
    // document's default font decides.
    if (f.halfPoints > 0)
        format.setFontPointSize(f.halfPoints / 2.0);
    if (f.hasColor)
        format.setForeground(QColor(f.color));
    return format;
}

Qt::Alignment toAlignment(RtfAlignment a) {
    switch (a) {
    case RtfAlignment::Center:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    case RtfAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

} // namespace

std::unique_ptr<QTextDocument> BuildRtfDocument(const RtfContent& content) {
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    std::vector<QTextCharFormat> formats;
    formats.reserve(content.formats.size());
    for (const auto& f : content.formats)
        formats.push_back(toCharFormat(f));

    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    const QString& text = content.text;
    const auto& runs = content.runs;
    size_t run = 0; // the run in force at `pos`, when runs[run].start <= pos
    qsizetype start = 0;
    bool first = true;
    for (const auto& paragraph : content.paragraphs) {
        const qsizetype end = std::clamp(paragraph.end, start, text.size());
        QTextBlockFormat blockFormat;
        blockFormat.setAlignment(toAlignment(paragraph.alignment));
        // A new QTextDocument already holds one empty block. The first paragraph takes it over,
        // since inserting a block here would leave a blank line on top.
        if (first)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat);
        first = false;
        // Insert the paragraph piece by piece, one piece per run of one format.
        qsizetype pos = start;
        while (pos < end) {
            while (run + 1 < runs.size() && runs[run + 1].start <= pos)
                ++run;
            qsizetype pieceEnd = end;
            if (run + 1 < runs.size())
                pieceEnd = std::min(pieceEnd, std::max(runs[run + 1].start, pos + 1));
            else if (!runs.empty() && runs[run].start > pos)
                pieceEnd = std::min(pieceEnd, runs[run].start);
            QString piece = text.mid(pos, pieceEnd - pos);
            // A '\n' inside a paragraph is a line break.
            piece.replace(QLatin1Char('\n'), QChar::LineSeparator);
            const bool formatted =
                run < runs.size() && runs[run].start <= pos && size_t(runs[run].format) < formats.size();
            cursor.insertText(piece, formatted ? formats[size_t(runs[run].format)] : QTextCharFormat());
            pos = pieceEnd;
        }
        // Steps over the separator at `end`, which the next insertBlock stands for. Paragraph ends
        // 2 and 5 give the ranges [0, 2) and [3, 5), so the character at 2 is not inserted as
        // text.
        start = end + 1;
    }
    cursor.endEditBlock();
    return document;
}

} // namespace ravelin
