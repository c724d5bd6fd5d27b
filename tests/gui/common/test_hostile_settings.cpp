/*
 * Puts LoadSettings and SaveSettings in front of files of about 50 MB, random bytes, and paths
 * that cannot be written. The first test surrounds a valid section with odd content, loads, saves,
 * loads again and compares the surrounding bytes. The second blocks the target path, expects the
 * defaults or the old values on reading and an Error on saving, then checks that nothing was
 * changed or left behind.
 */
#include "HostileSupport.h"
#include "TestSupport.h"
#include "base/Error.h"
#include "gui/common/ErrorText.h"
#include "gui/common/Settings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ravelin;
using namespace std::chrono_literals;
using ravelin::test::readAll;
using ravelin::test::writeAll;

namespace {

// Each field differs from kDefaults and from the values in the prepared files, so a value that was
// not saved cannot pass for one that was.
const RememberedValues kSaved{QStringLiteral("http://saved.example/"), QStringLiteral("site"),
                              QStringLiteral("3")};
const RememberedValues kDefaults{QStringLiteral("default"), QString(), QString()};

// A fixed seed gives the same bytes on every run, so a failure can be repeated. The bound of
// random.bounded is exclusive, which makes the range 0 to 255.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

void expectValues(const RememberedValues& got, const RememberedValues& want) {
    EXPECT_EQ(got.scanAddress, want.scanAddress);
    EXPECT_EQ(got.site, want.site);
    EXPECT_EQ(got.scanMode, want.scanMode);
}

} // namespace

// Odd content around the program's section: the values are read, a save rewrites only
// them, keeping every other byte, and reading again gives what was saved.
TEST(HostileSettings, HugeOrBinaryFilesAreReadAndKeptThroughASave) {
    const QByteArray options = "[Options]\r\nAdres=http://old.example/\r\nSite=\r\nCheck=1\r\n";
    // The comment line is 58 bytes long with its line break, so 52,428,800 / 58 gives 903,944
    // whole lines, 48 bytes short of 50 MiB.
    const QByteArray fiftyMegabytes =
        QByteArray("; a comment line that someone left here, again and again\r\n").repeated((50 << 20) / 58);
    // The line break after the random bytes puts the section header at the start of a line of its
    // own. The explicit length 4 is needed because a QByteArray made from the bare literal would
    // end at its first NUL.
    struct Case {
        const char* what;
        QByteArray before; // what precedes the section
        QByteArray after;  // what follows it
    } cases[] = {
        {"50 MB before the section", fiftyMegabytes, {}},
        {"50 MB after the section", {}, "[Other]\r\n" + fiftyMegabytes},
        {"binary bytes around the section", randomBytes(4096, 1) + "\r\n", "\r\n" + randomBytes(4096, 2)},
        {"NUL bytes and lone CRs around it", QByteArray(100, '\0') + "\r\r\r\n", QByteArray("\0\r\0\n", 4)},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(path, c.before + options + c.after));
        RememberedValues values;
        // The limit covers one load and one save together, and is wider for sanitized builds,
        // which run much slower.
        const auto time = test::timed([&] {
            values = LoadSettings(path, kDefaults);
            SaveSettings(path, kSaved);
        });
        EXPECT_LT(time, test::kSanitized ? 60s : 10s);
        expectValues(values, {QStringLiteral("http://old.example/"), QString(), QStringLiteral("1")});
        expectValues(LoadSettings(path, kDefaults), kSaved);
        const QByteArray written = readAll(path);
        EXPECT_TRUE(written.startsWith(c.before));
        EXPECT_TRUE(written.endsWith(c.after));
        // With the new values the section takes 60 bytes, so 200 leaves some slack but no room for
        // a second copy of the large surroundings.
        EXPECT_LT(written.size(), c.before.size() + c.after.size() + 200);
    }
    // A file of nothing but noise: no values, and a save adds them after the noise.
    const QByteArray noise = randomBytes(1 << 20, 3);
    ASSERT_TRUE(writeAll(path, noise));
    expectValues(LoadSettings(path, kDefaults), kDefaults);
    SaveSettings(path, kSaved);
    EXPECT_TRUE(readAll(path).startsWith(noise));
    expectValues(LoadSettings(path, kDefaults), kSaved);
}

// A settings path that cannot take the file: the defaults are read, a save raises the
// error with the path, and what is there stays as it was.
TEST(HostileSettings, APathThatCannotBeWrittenRaisesTheErrorAndKeepsWhatIsThere) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray old = "[Options]\r\nAdres=http://kept.example/\r\n";
    struct Case {
        const char* what;
        // Puts the obstacle in place at the shared path; read holds what a load must then return.
        std::function<void()> make;
        RememberedValues read;
    } cases[] = {
        {"a folder", [&] { QDir(dir.path()).mkdir(QStringLiteral("settings.ini")); }, kDefaults},
        {"a read-only file",
         [&] {
             // The content has to be written before the permissions are taken away.
             writeAll(path, old);
             QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         },
         {QStringLiteral("http://kept.example/"), QString(), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        expectValues(LoadSettings(path, kDefaults), c.read);
        try {
            SaveSettings(path, kSaved);
            // ADD_FAILURE does not leave the test, so the cleanup below still runs and the next
            // case finds the path free.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(ErrorText(e), QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(path));
        }
        if (QFileInfo(path).isFile()) {
            EXPECT_EQ(readAll(path), old);
            // Write permission is given back first, since some platforms refuse to delete a
            // read-only file.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QFile::remove(path);
        } else {
            EXPECT_TRUE(QFileInfo(path).isDir());
            QDir(path).removeRecursively();
        }
        // With the obstacle removed the folder must be empty; hidden entries are listed too, so
        // that a temporary file left by the failed save would show.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}
