#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Helpers shared by the tests.
namespace ravelin::test {

// A file under tests/ (fixtures), by its path relative to that folder.
inline QString testsPath(const QString& relative) {
    return QStringLiteral(RAVELIN_TESTS_DIR "/") + relative;
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace ravelin::test
