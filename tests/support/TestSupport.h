#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <optional>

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

// While it lives, `folder` is the home folder, with no configuration folder of its own
// named: the user's documents folder is then its "Documents".
class HomeFolder {
public:
    explicit HomeFolder(const QString& folder)
        : home_(qgetenv("HOME")), config_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")
                                              ? std::optional<QByteArray>(qgetenv("XDG_CONFIG_HOME"))
                                              : std::nullopt) {
        qputenv("HOME", folder.toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~HomeFolder() {
        qputenv("HOME", home_);
        if (config_)
            qputenv("XDG_CONFIG_HOME", *config_);
    }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    QByteArray home_;
    std::optional<QByteArray> config_;
};

inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace ravelin::test
