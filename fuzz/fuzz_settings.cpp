// Reads an arbitrary settings file, writes the three remembered values into it and
// reads them back: the values must survive, and every other line of the file must stay.
#include "gui/common/IniFile.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

using ravelin::IniFile;

namespace {

QList<QByteArray> lines(const QByteArray& content) {
    return content.split('\n');
}

// Length of the longest common subsequence of two line lists (two rows of the table).
qsizetype commonLines(const QList<QByteArray>& a, const QList<QByteArray>& b) {
    QList<qsizetype> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

// A value as the program writes it: one line, no surrounding blanks or quotes.
QString plainValue(QByteArrayView bytes) {
    QString v = QString::fromUtf8(bytes);
    v.replace(QLatin1Char('\r'), QLatin1Char('x')).replace(QLatin1Char('\n'), QLatin1Char('x'));
    v = v.trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v.front() = QLatin1Char('x');
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Layout: file content, then up to three values, separated by 0xFF bytes.
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = input.split('\xff');
    const QByteArray content = parts.value(0);
    const QString values[3] = {plainValue(parts.value(1)), plainValue(parts.value(2)),
                               plainValue(parts.value(3))};
    const char* keys[3] = {"Adres", "Site", "Check"};

    IniFile file(content);
    for (const char* key : keys)
        (void)file.value(QStringLiteral("Options"), QString::fromLatin1(key));
    for (int i = 0; i < 3; ++i)
        file.setValue(QStringLiteral("Options"), QString::fromLatin1(keys[i]), values[i]);

    const IniFile reread(file.content());
    for (int i = 0; i < 3; ++i)
        if (reread.value(QStringLiteral("Options"), QString::fromLatin1(keys[i])) != values[i])
            std::abort();

    // Three key lines may have been rewritten; nothing else may be lost.
    const auto before = lines(content);
    if (content.size() < 20000 && commonLines(before, lines(file.content())) < before.size() - 3)
        std::abort();
    return 0;
}
