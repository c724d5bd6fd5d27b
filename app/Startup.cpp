#include "Startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <utility>

namespace ravelin {
namespace {

// The few texts of Qt's file dialogs that Qt's Russian catalogue lacks: the kinds of
// entry in the dialog's "Тип" column. Asked before the catalogue; anything else it
// leaves to the catalogue.
class MissingQtTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const std::pair<const char*, QString> texts[] = {
            {"Folder", QStringLiteral("Папка")},
            {"Drive", QStringLiteral("Диск")},
            {"File", QStringLiteral("Файл")},
            {"%1 File", QStringLiteral("Файл %1")},
        };
        for (const auto& [english, russian] : texts)
            if (qstrcmp(source, english) == 0)
                return russian;
        return {};
    }
};

} // namespace

QString installQtTranslation(const QString& programFolder) {
    static std::unique_ptr<QTranslator> installed;
    static MissingQtTexts missing;
    QCoreApplication::removeTranslator(&missing);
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
        QCoreApplication::installTranslator(&missing);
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
