#pragma once
// Runs the real ravelin-extract on files in a temporary folder.
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QByteArray& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace ravelin::test {

// Twenty thousand lines, each with an address, in text that does not repeat: a cut
// anywhere in it loses addresses that can be counted.
inline QByteArray ManyAddresses() {
    QByteArray text;
    unsigned x = 12345;
    for (int i = 0; i < 20000; ++i) {
        x = x * 1103515245u + 12345u;
        text += "line " + QByteArray::number(i) + " person" + QByteArray::number(i) + "." +
                QByteArray::number(x >> 8) + "@host" + QByteArray::number(i % 97) + ".example said so\n";
    }
    return text;
}

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Outcome extract(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(QStringLiteral(RAVELIN_EXTRACT_BIN), args);
    EXPECT_TRUE(p.waitForStarted());
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

class ExtractTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(writeAll(path, bytes));
        return path;
    }
};

} // namespace ravelin::test
