/*
 * Checks the settings on three levels. The IniFile tests work on bytes in memory: how values are
 * looked up, how one line is replaced without touching the rest, and which encoding is used. The
 * LoadSettings and SaveSettings tests then go through real files in a temporary folder. The last
 * tests cover the choice between the program's folder and the user's, where reading and saving may
 * pick different files and an installed copy follows its own rule.
 */
#include "TestSupport.h"
#include "base/Error.h"
#include "gui/common/ErrorText.h"
#include "gui/common/IniFile.h"
#include "gui/common/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ravelin;
using ravelin::test::readAll;
using ravelin::test::writeAll;

namespace {

// A folder nobody can create files in, not even the superuser the tests may run as.
const QString kUnwritableFolder = QStringLiteral("/proc");

// Section and key names match without regard to case or surrounding blanks, the first of several
// equal keys or sections wins, and a pair of matching quotes is stripped from a value.
TEST(IniFile, ReadsValuesTheWayTheProfileFunctionsDo) {
    // Traced for Adres: the line under [Other] is in the wrong section and the one after the
    // semicolon is a comment, so "  ADRES =" supplies the value with its blanks trimmed. The later
    // Adres line is ignored.
    const QByteArray file = "; a comment\r\n"
                            "[Other]\r\n"
                            "Adres=wrong section\r\n"
                            "[ options ]\r\n"
                            ";Adres=commented out\r\n"
                            "  ADRES =  http://a.example/x  \r\n"
                            "Adres=second of the same key\r\n"
                            "Site=\"quoted value\"\r\n"
                            "Check='1'\r\n"
                            "Half=\"open\r\n"
                            "NoEquals\r\n"
                            "[Options]\r\n"
                            "Extra=second section of the same name\r\n";
    const IniFile ini(file);
    const struct {
        const char* key;
        QString expected;
    } cases[] = {
        {"Adres", QStringLiteral("http://a.example/x")},
        {"adres", QStringLiteral("http://a.example/x")},
        {"Site", QStringLiteral("quoted value")},
        {"Check", QStringLiteral("1")},
        {"Half", QStringLiteral("\"open")},
        {"NoEquals", QStringLiteral("<default>")},
        {"Extra", QStringLiteral("<default>")},
        {"Missing", QStringLiteral("<default>")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.value(QStringLiteral("Options"), QLatin1String(c.key), QStringLiteral("<default>")),
                  c.expected)
            << c.key;
    // An unknown section gives the default just as a missing key does.
    EXPECT_EQ(ini.value(QStringLiteral("Nowhere"), QStringLiteral("Adres"), QStringLiteral("d")),
              QStringLiteral("d"));
    // Without a default argument the fallback is an empty string.
    EXPECT_EQ(IniFile().value(QStringLiteral("Options"), QStringLiteral("Adres")), QString());
}

// An update may touch only the line of its key, because users edit this file by hand and other
// sections have to survive.
TEST(IniFile, UpdatesOneLineAndKeepsTheRest) {
    // A replaced line is written anew, so "  check = 1 " becomes "Check=3", while the Check under
    // [Other] stays 9. A new key goes before the blank line that closes its section. Added lines
    // take the line break the file already uses, and an empty file gets CR LF. In the lone CR case
    // the added LF completes the break after "Adres=x".
    const struct {
        const char* name;
        QByteArray before;
        QByteArray after; // after setting Options/Check to 3
    } cases[] = {
        {"new file", "", "[Options]\r\nCheck=3\r\n"},
        {"key replaced in place",
         "; keep me\r\n[Options]\r\nAdres=x\r\n  check = 1 \r\nSite=\r\n\r\n[Other]\r\nCheck=9\r\n",
         "; keep me\r\n[Options]\r\nAdres=x\r\nCheck=3\r\nSite=\r\n\r\n[Other]\r\nCheck=9\r\n"},
        {"key added after the section's last entry", "[Options]\r\nAdres=x\r\n\r\n[Other]\r\nk=v\r\n",
         "[Options]\r\nAdres=x\r\nCheck=3\r\n\r\n[Other]\r\nk=v\r\n"},
        {"key added to a last line without a line break", "[Options]\nAdres=x",
         "[Options]\nAdres=x\nCheck=3\n"},
        {"key added after a last line ended by a lone CR", "[Options]\nAdres=x\r",
         "[Options]\nAdres=x\r\nCheck=3\n"},
        {"section added at the end", "[Other]\nk=v", "[Other]\nk=v\n[Options]\nCheck=3\n"},
    };
    for (const auto& c : cases) {
        IniFile ini(c.before);
        ini.setValue(QStringLiteral("Options"), QStringLiteral("Check"), QStringLiteral("3"));
        EXPECT_EQ(ini.content(), c.after) << c.name;
    }
}

// A value with line breaks would otherwise come back as extra entries on the next read.
TEST(IniFile, ALineBreakInAValueCannotStartAKeyOfItsOwn) {
    IniFile ini;
    ini.setValue(QStringLiteral("Options"), QStringLiteral("Adres"), QStringLiteral("a\r\nCheck=3\nb"));
    EXPECT_EQ(ini.value(QStringLiteral("Options"), QStringLiteral("Check"), QStringLiteral("none")),
              QStringLiteral("none"));
    // Each break turns into one space, and CR LF counts as a single break: "a", "Check=3" and "b"
    // end up joined by two spaces in all.
    EXPECT_EQ(ini.value(QStringLiteral("Options"), QStringLiteral("Adres")), QStringLiteral("a Check=3 b"));
}

// The encoding is chosen for each value, and a value whose windows-1251 bytes would also read as
// UTF-8 has to be written in UTF-8, or it would come back as other text.
TEST(IniFile, WritesWindows1251WhenEveryCharacterFitsAndUtf8Otherwise) {
    // In the expected bytes the digit 1 is spelled \x31, because a plain 1 after \xb9 would be
    // taken as part of the same hex escape.
    const struct {
        QString value;
        QByteArray written;
    } cases[] = {
        {QStringLiteral("http://a.example/x"), "http://a.example/x"},
        {QStringLiteral("http://почта.рф/№1 «€»"),
         "http://\xef\xee\xf7\xf2\xe0.\xf0\xf4/\xb9\x31 \xab\x88\xbb"},
        // One character outside the code page: the whole value in UTF-8.
        {QStringLiteral("почта ✓"), "\xd0\xbf\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0 \xe2\x9c\x93"},
        {QStringLiteral("http://例え.jp"), "http://\xe4\xbe\x8b\xe3\x81\x88.jp"},
        // "Рё" in windows-1251 is D0 B8, which reads as the UTF-8 of "и".
        {QStringLiteral("Рё"), "\xd0\xa0\xd1\x91"},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ini.setValue(QStringLiteral("Options"), QStringLiteral("Adres"), c.value);
        EXPECT_EQ(ini.content(), "[Options]\r\nAdres=" + c.written + "\r\n") << c.value.toStdString();
        // The written bytes go through a new IniFile, which has to recognise the encoding from the
        // bytes alone.
        EXPECT_EQ(IniFile(ini.content()).value(QStringLiteral("Options"), QStringLiteral("Adres")), c.value);
    }
}

// Gives each test a temporary folder of its own, removed with the fixture.
class SettingsFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Only names the file; a test that needs it to exist has to write it first.
    QString path() const { return dir.filePath(QStringLiteral("settings.ini")); }
};

TEST_F(SettingsFile, MissingFileOrKeysGiveTheDefaults) {
    // None of the defaults is empty, so a field that was not filled from them would show.
    const RememberedValues defaults{QStringLiteral("a"), QStringLiteral("s"), QStringLiteral("1")};
    const RememberedValues none = LoadSettings(path(), defaults);
    EXPECT_EQ(none.scanAddress, defaults.scanAddress);
    EXPECT_EQ(none.site, defaults.site);
    EXPECT_EQ(none.scanMode, defaults.scanMode);

    ASSERT_TRUE(writeAll(path(), "[Options]\nAdres=http://b.example\n"));
    // Here the defaults are empty, and the one key present must be read although the other two are
    // missing.
    const RememberedValues some = LoadSettings(path(), {});
    EXPECT_EQ(some.scanAddress, QStringLiteral("http://b.example"));
    EXPECT_EQ(some.site, QString());
    EXPECT_EQ(some.scanMode, QString());
}

TEST(IniFile, ReadsUtf8AndOlderWindows1251Values) {
    // "Почта" in UTF-8 and in windows-1251, as an older copy wrote it.
    const IniFile ini("[Options]\nA=\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0\nB=\xcf\xee\xf7\xf2\xe0\n");
    EXPECT_EQ(ini.value(QStringLiteral("Options"), QStringLiteral("A")), QStringLiteral("Почта"));
    // The byte CF opens a two-byte UTF-8 sequence, but EE cannot continue it, so the value is not
    // valid UTF-8 and is read as windows-1251.
    EXPECT_EQ(ini.value(QStringLiteral("Options"), QStringLiteral("B")), QStringLiteral("Почта"));
}

// The limit counts bytes as stored in the file, not characters, so the number of letters that
// survive depends on the encoding.
TEST_F(SettingsFile, AValueReadBackIsCutTo2047Bytes) {
    const QString ascii(3000, QLatin1Char('a'));
    // 1000 two-byte letters then more: the cut may not split a letter.
    const QString cyrillic = QString(1500, QChar(0x0416));
    ASSERT_TRUE(writeAll(path(), "[Options]\nAdres=" + ascii.toUtf8() + "\nSite=" + cyrillic.toUtf8() +
                                     "\nCheck=" + QByteArray(3000, '\xe0') + "\n"));
    const RememberedValues values = LoadSettings(path(), {});
    EXPECT_EQ(values.scanAddress, ascii.left(2047));
    // The 1500 letters take 3000 bytes. The limit of 2047 holds 1023 whole letters in 2046 bytes,
    // and the odd byte left over is dropped instead of yielding half a letter.
    EXPECT_EQ(values.site, cyrillic.left(1023));
    EXPECT_EQ(values.scanMode, QString(2047, QChar(0x0430))); // one byte a letter in windows-1251
}

TEST_F(SettingsFile, SavingWritesTheThreeKeysAndKeepsEverythingElse) {
    ASSERT_TRUE(writeAll(path(), "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[Options]\r\nAdres=old\r\n"
                                 "Other=kept\r\n"));
    // Adres exists and is replaced where it stands; Site and Check are missing and follow the
    // section's last entry in that order. The empty site is still written, as "Site=".
    SaveSettings(path(), {QStringLiteral("http://new.example"), QString(), QStringLiteral("3")});
    EXPECT_EQ(readAll(path()), QByteArray("; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n[Options]\r\n"
                                          "Adres=http://new.example\r\nOther=kept\r\nSite=\r\nCheck=3\r\n"));
    // The file is replaced in one step: no temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.ini")});

    const RememberedValues back = LoadSettings(path(), {});
    EXPECT_EQ(back.scanAddress, QStringLiteral("http://new.example"));
    EXPECT_EQ(back.scanMode, QStringLiteral("3"));
}

TEST_F(SettingsFile, FirstSaveCreatesTheFileAndItsFolder) {
    // Neither config nor Ravelin exists yet, so the save has to create both levels.
    const QString nested = dir.filePath(QStringLiteral("config/Ravelin/settings.ini"));
    SaveSettings(nested, {QStringLiteral("http://a.example"), {}, QStringLiteral("1")});
    EXPECT_EQ(readAll(nested), QByteArray("[Options]\r\nAdres=http://a.example\r\nSite=\r\nCheck=1\r\n"));
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenRaisesTheErrorWithItsPath) {
    const QString target = kUnwritableFolder + QStringLiteral("/settings.ini");
    try {
        // The values do not matter here, since the save has to fail before any of them could be
        // stored.
        SaveSettings(target, {});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(ErrorText(e), QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(target));
    }
}

TEST_F(SettingsFile, TheFileBesideTheProgramIsReadWheneverItIsThere) {
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkpath(program) && QDir().mkpath(user));
    ASSERT_TRUE(writeAll(user + QStringLiteral("/settings.ini"), "[Options]\nAdres=user\n"));
    // Nothing lies beside the program yet, so the user's file is chosen.
    EXPECT_EQ(settingsReadPath(program, user), user + QStringLiteral("/settings.ini"));
    // Without a user folder the path beside the program is returned even though no such file
    // exists; loading from it then simply gives the defaults.
    EXPECT_EQ(settingsReadPath(program, {}), program + QStringLiteral("/settings.ini"));

    // Also when nobody may change it.
    const QString beside = program + QStringLiteral("/settings.ini");
    ASSERT_TRUE(writeAll(beside, "[Options]\nAdres=beside\n"));
    ASSERT_TRUE(QFile::setPermissions(beside, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // The user's file still exists, but the one beside the program goes first; being read-only
    // matters for saving, not for reading.
    EXPECT_EQ(settingsReadPath(program, user), beside);
}

TEST_F(SettingsFile, SavingGoesBesideTheProgramUnlessThatFileCannotBeWritten) {
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    // The user's folder is deliberately not created, so that the checks below can tell whether a
    // save made it.
    ASSERT_TRUE(QDir().mkpath(program));
    const RememberedValues values{QStringLiteral("http://a.example"), {}, QStringLiteral("3")};
    const QByteArray written = "[Options]\r\nAdres=http://a.example\r\nSite=\r\nCheck=3\r\n";

    // The returned path tells the caller which of the two places took the values.
    EXPECT_EQ(SaveSettingsBesideProgram(program, user, values), program + QStringLiteral("/settings.ini"));
    EXPECT_EQ(readAll(program + QStringLiteral("/settings.ini")), written);
    // A save that succeeds beside the program must not leave an empty user folder as a side
    // effect.
    EXPECT_FALSE(QDir(user).exists());

    // A read-only file beside the program keeps its values; the new ones go to the user's.
    const QString beside = program + QStringLiteral("/settings.ini");
    ASSERT_TRUE(writeAll(beside, "[Options]\nAdres=fixed\n"));
    ASSERT_TRUE(QFile::setPermissions(beside, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(SaveSettingsBesideProgram(program, user, values), user + QStringLiteral("/settings.ini"));
    // The read-only file must come through the diverted save byte for byte.
    EXPECT_EQ(readAll(beside), QByteArray("[Options]\nAdres=fixed\n"));
    EXPECT_EQ(readAll(user + QStringLiteral("/settings.ini")), written);

    // A folder where no file can be created.
    EXPECT_EQ(SaveSettingsBesideProgram(kUnwritableFolder, user, values),
              user + QStringLiteral("/settings.ini"));
    try {
        // With no user folder to fall back on, the error reaches the caller and names the file
        // beside the program.
        SaveSettingsBesideProgram(kUnwritableFolder, {}, values);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(ErrorText(e),
                  QStringLiteral("Unable to write to ") +
                      QDir::toNativeSeparators(kUnwritableFolder + QStringLiteral("/settings.ini")));
    }
}

// The installer marks the copy it installs: its settings live in the user's folder even
// when the program's own folder can be written. A settings.ini it finds beside itself (an
// older version's, or one the administrator put there) gives the values until the user
// has a file of their own, and is never written.
TEST_F(SettingsFile, AnInstalledCopyKeepsItsSettingsInTheUsersFolder) {
    const QString program = dir.filePath(QStringLiteral("program"));
    const QString user = dir.filePath(QStringLiteral("user"));
    const QString beside = program + QStringLiteral("/settings.ini");
    const QString own = user + QStringLiteral("/settings.ini");
    ASSERT_TRUE(QDir().mkpath(program));
    // The marker is looked for in the program's folder; IsInstalledCopy is true for that folder
    // and false for the user's, which has none.
    ASSERT_TRUE(writeAll(program + QLatin1String("/") + QLatin1String(kInstalledMarker), "installed\r\n"));
    EXPECT_TRUE(IsInstalledCopy(program));
    EXPECT_FALSE(IsInstalledCopy(user));

    // Neither settings file exists at this point, and for an installed copy the answer is the
    // user's path, not the one beside the program.
    EXPECT_EQ(settingsReadPath(program, user), own);
    const QByteArray older = "[Options]\r\nAdres=http://older.example\r\nCheck=3\r\n";
    ASSERT_TRUE(writeAll(beside, older));
    // A file beside the program is used for reading as long as the user's own does not exist.
    EXPECT_EQ(settingsReadPath(program, user), beside);
    EXPECT_EQ(LoadSettings(settingsReadPath(program, user), {}).scanAddress,
              QStringLiteral("http://older.example"));

    const RememberedValues values{QStringLiteral("http://new.example"), {}, QStringLiteral("1")};
    // The program's folder is writable here, so it is the marker alone that sends the save to the
    // user's folder.
    EXPECT_EQ(SaveSettingsBesideProgram(program, user, values), own);
    EXPECT_EQ(readAll(own), QByteArray("[Options]\r\nAdres=http://new.example\r\nSite=\r\nCheck=1\r\n"));
    EXPECT_EQ(readAll(beside), older);
    // From the first save on the user's file exists and takes precedence, although the older one
    // is still in place.
    EXPECT_EQ(settingsReadPath(program, user), own);

    // Without a user's folder there is nowhere else to go.
    EXPECT_EQ(settingsReadPath(program, {}), beside);
}

} // namespace
