#include "Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace ravelin {

QString installQtTranslation(const QString& programFolder) {
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QString name = QStringLiteral("qtbase_ru");
    const QString folders[] = {QDir(programFolder).filePath(QStringLiteral("translations")),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(name, folder))
            continue;
        QCoreApplication::installTranslator(translator.get());
        installed = std::move(translator);
        return installed->filePath();
    }
    return {};
}

void setUpApplication(const QString& programFolder) {
    QCoreApplication::setApplicationName(QStringLiteral("Ravelin"));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    installQtTranslation(programFolder);
}

} // namespace ravelin
