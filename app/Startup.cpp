#include "app/Startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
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

QString sansSerifFallback() {
    static const QStringList sansSerifFaces = {
        QStringLiteral("Segoe UI"),    QStringLiteral("Tahoma"),    QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("Verdana"),     QStringLiteral("Arial"),     QStringLiteral("Liberation Sans"),
        QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"), QStringLiteral("FreeSans")};
    QFont font = QApplication::font();
    font.setStyleHint(QFont::SansSerif);
    const QString drawn = QFontInfo(font).family();
    if (drawn != font.family() && !sansSerifFaces.contains(drawn)) {
        for (const QString& face : sansSerifFaces) {
            if (QFontDatabase::hasFamily(face) && QFontInfo(QFont(face)).family() == face) {
                font.setFamily(face);
                break;
            }
        }
    }
    // The widgets' own font too: this drops the faces the system's theme gives some kinds
    // of widget (the lists' among them), which would otherwise keep the missing face.
    QApplication::setFont(font);
    return QFontInfo(font).family();
}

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
    sansSerifFallback();
}

} // namespace ravelin
