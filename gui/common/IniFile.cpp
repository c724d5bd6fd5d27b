#include "gui/common/IniFile.h"
#include "documents/TextDecoding.h"

#include <QByteArrayView>
#include <QList>
#include <QStringDecoder>

#include <optional>

namespace ravelin {
namespace {

// One line of the file: [begin, end) without its line break; `next` is where the
// following line starts.
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

QList<Line> splitLines(const QByteArray& content) {
    QList<Line> lines;
    qsizetype pos = 0;
    while (pos < content.size()) {
        qsizetype nl = content.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? content.size() : nl + 1;
        qsizetype end = nl < 0 ? content.size() : nl;
        if (end > pos && content.at(end - 1) == '\r')
            --end;
        lines.append({pos, end, next});
        pos = next;
    }
    return lines;
}

QByteArrayView trimmed(QByteArrayView text) {
    return text.trimmed();
}

bool sameName(QByteArrayView a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nothing.
std::optional<QByteArrayView> sectionName(QByteArrayView line) {
    line = trimmed(line);
    if (!line.startsWith('['))
        return std::nullopt;
    const qsizetype close = line.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimmed(line.sliced(1, close - 1));
}

// Where a key of `section` lives, and where a new key of it would go.
struct Found {
    bool hasSection = false;
    qsizetype keyLine = -1;       // index into lines
    qsizetype lastEntryLine = -1; // the section header or its last non-blank line
};

Found find(const QByteArray& content, const QList<Line>& lines, const QByteArray& section,
           const QByteArray& key) {
    Found found;
    bool inSection = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line(content.constData() + lines[i].begin, lines[i].end - lines[i].begin);
        if (const auto name = sectionName(line)) {
            if (found.hasSection)
                break; // the first section of that name is the one
            inSection = sameName(*name, section);
            if (inSection) {
                found.hasSection = true;
                found.lastEntryLine = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        const QByteArrayView text = trimmed(line);
        if (text.isEmpty())
            continue;
        found.lastEntryLine = i;
        if (text.startsWith(';'))
            continue;
        const qsizetype eq = text.indexOf('=');
        if (eq >= 0 && sameName(trimmed(text.first(eq)), key)) {
            found.keyLine = i;
            return found;
        }
    }
    return found;
}

QByteArray lineBreakOf(const QByteArray& content) {
    const qsizetype nl = content.indexOf('\n');
    if (nl > 0 && content.at(nl - 1) == '\r')
        return "\r\n";
    if (nl >= 0)
        return "\n";
    return "\r\n"; // a new file: the usual line break of INI files
}

QString decodeValue(QByteArrayView bytes, qsizetype byteLimit) {
    const bool cut = byteLimit >= 0 && bytes.size() > byteLimit;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString whole = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (!cut)
            return whole;
        // Back to the start of the character the limit falls in.
        qsizetype end = byteLimit;
        while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        return QString::fromUtf8(bytes.first(end));
    }
    if (cut)
        bytes = bytes.first(byteLimit);
    return DecodeWindows1251(bytes);
}

bool isValidUtf8(QByteArrayView bytes) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes); // decodes only once made a string
    return !utf8.hasError();
}

QByteArray encodeValue(const QString& value) {
    const QByteArray ansi = EncodeWindows1251(value);
    // Bytes that are valid UTF-8 are read back as UTF-8: plain ASCII, the same either
    // way, and the rare run of windows-1251 letters that UTF-8 would misread.
    if (DecodeWindows1251(ansi) != value || isValidUtf8(ansi))
        return value.toUtf8();
    return ansi;
}

} // namespace

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue,
                       qsizetype byteLimit) const {
    const auto lines = splitLines(content_);
    const Found found = find(content_, lines, section.toUtf8(), key.toUtf8());
    if (found.keyLine < 0)
        return defaultValue;
    const Line& l = lines[found.keyLine];
    QByteArrayView text = trimmed(QByteArrayView(content_.constData() + l.begin, l.end - l.begin));
    text = trimmed(text.sliced(text.indexOf('=') + 1));
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.sliced(1, text.size() - 2);
    return decodeValue(text, byteLimit);
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    QString plain = value;
    plain.replace(QLatin1String("\r\n"), QLatin1String(" "));
    plain.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray entry = key.toUtf8() + '=' + encodeValue(plain);
    const QByteArray br = lineBreakOf(content_);

    const auto lines = splitLines(content_);
    const Found found = find(content_, lines, section.toUtf8(), key.toUtf8());
    if (found.keyLine >= 0) {
        const Line& l = lines[found.keyLine];
        content_.replace(l.begin, l.end - l.begin, entry);
        return;
    }
    if (found.hasSection) {
        const Line& l = lines[found.lastEntryLine];
        if (l.next == content_.size() && !content_.endsWith('\n')) // the last line, without a line feed
            content_.insert(l.next, br + entry + br);
        else
            content_.insert(l.next, entry + br);
        return;
    }
    if (!content_.isEmpty() && !content_.endsWith('\n'))
        content_.append(br);
    content_.append('[' + section.toUtf8() + ']' + br + entry + br);
}

} // namespace ravelin
