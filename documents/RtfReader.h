#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace ravelin {

// A colour as 0xAARRGGBB, opaque: the layout of Qt's QRgb, without its GUI header.
using RtfColor = std::uint32_t;

// Character formatting of a stretch of RTF text.
struct RtfCharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool hasColor = false;
    int halfPoints = 0; // font size in half points; 0 = the document's default
    RtfColor color = 0;
    friend bool operator==(const RtfCharFormat&, const RtfCharFormat&) = default;
};

enum class RtfAlignment : std::uint8_t { Left, Center, Right, Justify };

// What an RTF document says, in a form both the plain text and the displayed document
// are made from.
struct RtfContent {
    // The text as extraction sees it: paragraphs and line breaks as '\n', table cells
    // separated by '\t', no markup.
    QString text;
    struct Run {
        qsizetype start; // formats[format] applies from here to the next run
        int format;
    };
    std::vector<Run> runs;
    std::vector<RtfCharFormat> formats;
    struct Paragraph {
        qsizetype end; // position of the '\n' that ends it, or text.size() for the last one
        RtfAlignment alignment;
    };
    // Every paragraph in order; the last always ends at text.size(). A '\n' that ends no
    // paragraph is a line break inside one.
    std::vector<Paragraph> paragraphs;
};

// The rule of the rich-edit control: bytes that begin with "{\rtf" are RTF.
bool IsRtf(QByteArrayView bytes);

// Reads an RTF document. Never fails: truncated or malformed input gives what could be
// read. Nesting deeper than kRtfMaxNesting is read on without formatting; memory stays
// in proportion to the input.
RtfContent ReadRtf(QByteArrayView bytes);

inline constexpr int kRtfMaxNesting = 1000;

} // namespace ravelin
