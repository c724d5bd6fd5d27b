#pragma once

#include "TestSupport.h"

#include <ravelin/Product.h>

#include <QByteArray>
#include <QString>

namespace ravelin::test {

// A golden file of tests/gui/export/fixtures. The pages there name the default site; a build
// configured with another one writes its own.
inline QByteArray golden(const QString& name) {
    QByteArray bytes = readAll(testsPath(QStringLiteral("gui/export/fixtures/") + name));
    bytes.replace("www.ravelin.example", QByteArray("www.") + product::kSiteHost);
    return bytes;
}

} // namespace ravelin::test
