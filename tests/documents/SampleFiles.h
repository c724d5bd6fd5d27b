#pragma once
// The documents other software wrote that fetch-samples brings from Debian's archive,
// once per build tree; ctest fetches them before the tests that use them, and a test run
// by itself fetches them when they are not there yet.
#include <QFile>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace ravelin::test {

// The folder of the samples, or empty (with the reason as a failure) when they cannot
// be had.
inline QString SampleFiles() {
    const QString dir = QStringLiteral(RAVELIN_SAMPLES_DIR);
    if (QFile::exists(dir + "/ready"))
        return dir;
    QProcess fetch;
    fetch.setProcessChannelMode(QProcess::ForwardedChannels);
    fetch.start(QStringLiteral(RAVELIN_FETCH_SAMPLES), {dir});
    if (!fetch.waitForFinished(600000) || fetch.exitCode() != 0 || !QFile::exists(dir + "/ready")) {
        ADD_FAILURE() << "cannot fetch the sample documents from Debian's archive into " << dir.toStdString();
        return {};
    }
    return dir;
}

} // namespace ravelin::test
