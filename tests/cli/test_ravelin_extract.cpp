#include "CliTestSupport.h"
#include "matcher/AddressPattern.h"

namespace {

using ravelin::test::extract;
using ravelin::test::Outcome;
using RavelinExtract = ravelin::test::ExtractTest;

// Addresses at every kind of boundary, with bytes that are not text.
const QByteArray kMixed =
    QByteArray("Write to user@example.com.\r\nOr USER@example.com, ") + QByteArray("\0\xff\xd0", 3) +
    "a@b.c.@d.e a@b@c.d x@y <first.last@mail.example.org>\n" + "Иван@site.qq abc-_.9@x-y.z1";

} // namespace

TEST_F(RavelinExtract, PrintsEveryMatchInOrderAcrossFiles) {
    const QString a = file("a.txt", kMixed);
    const QString b = file("b.txt", "more: user@example.com\n");
    const QByteArray all =
        "user@example.com\nUSER@example.com\na@b.c\n.@d.e\nb@c.d\nfirst.last@mail.example.org\n"
        "abc-_.9@x-y.z1\nuser@example.com\n";
    struct Case {
        QStringList args;
        QByteArray out;
    };
    const std::vector<Case> cases = {
        {{a, b}, all},
        {{"-u", a, b},
         "user@example.com\na@b.c\n.@d.e\nb@c.d\nfirst.last@mail.example.org\nabc-_.9@x-y.z1\n"},
        {{"-c", a, b}, "8\n"},
        {{"-uc", a, b}, "6\n"},
        {{"-u", "-c", "--", a}, "6\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = extract(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.isEmpty());
    }
    // Standard input, when no file is named or as "-".
    EXPECT_EQ(extract({}, kMixed).out, extract({a}).out);
    EXPECT_EQ(extract({b, "-"}, "x@y.z").out, "user@example.com\nx@y.z\n");
}

TEST_F(RavelinExtract, NothingFoundIsExitOne) {
    const QString none = file("none.txt", "admin@intranet x@y @@@");
    const QString empty = file("empty.txt", "");
    EXPECT_EQ(extract({none, empty}).exitCode, 1);
    EXPECT_TRUE(extract({none}).out.isEmpty());
    const Outcome counted = extract({"-c", none});
    EXPECT_EQ(counted.exitCode, 1);
    EXPECT_EQ(counted.out, "0\n");
}

TEST_F(RavelinExtract, UnreadableFilesAreNamedAndTheOthersStillRead) {
    const QString good = file("good.txt", "a@b.c");
    const QString missing = dir.filePath("missing.txt");
    const Outcome r = extract({missing, dir.path(), good});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "a@b.c\n");
    EXPECT_TRUE(r.err.contains((missing + ": No such file or directory").toUtf8())) << r.err.toStdString();
    // The C library's own words: Windows' says a folder cannot be opened for reading.
#if defined(_WIN32)
    const char* folderReason = ": Permission denied";
#else
    const char* folderReason = ": Is a directory";
#endif
    EXPECT_TRUE(r.err.contains((dir.path() + folderReason).toUtf8())) << r.err.toStdString();
}

// Every block size puts the block boundaries somewhere else, also inside addresses;
// the output must not change.
TEST_F(RavelinExtract, BlockBoundariesDoNotChangeTheMatches) {
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += kMixed + QByteArray(i % 7, '.') + "x" + QByteArray::number(i) + "@host" +
                QByteArray::number(i) + ".ru ";
    const QString path = file("blocks.txt", text);
    QByteArray expected;
    for (const std::string& m : ravelin::ExtractAddresses(std::string_view(text.constData(), text.size())))
        expected += QByteArray::fromStdString(m) + '\n';
    for (const int block : {1, 2, 3, 5, 7, 16, 17, 31, 64, 1000}) {
        const Outcome r = extract({QStringLiteral("--block-size=%1").arg(block), path});
        EXPECT_EQ(r.out, expected) << "block size " << block;
        EXPECT_EQ(r.exitCode, 0);
    }
}

// A run of address characters longer than sixteen blocks (at least 64 KiB) is given up whole, with a
// message, so that memory stays bounded; the addresses around it are still found.
TEST_F(RavelinExtract, OverlongRunIsSkippedWithAMessage) {
    const QString path = file("run.txt", "a@b.c " + QByteArray(70000, 'x') + "@y.z d@e.f");
    const Outcome r = extract({"--block-size=1000", path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "a@b.c\nd@e.f\n");
    EXPECT_TRUE(r.err.contains("skipped a run of address characters longer than 65536 bytes"));
    // With blocks large enough it is an ordinary address.
    EXPECT_EQ(extract({path}).out, "a@b.c\n" + QByteArray(70000, 'x') + "@y.z\nd@e.f\n");
}

// The options that choose what is printed of each file, and how names end, with the exit
// status each run gives.
TEST_F(RavelinExtract, FileListsLimitsAndQuietRuns) {
    const QByteArray a = file("a.txt", "x@y.zz\nX@Y.ZZ w@v.uu").toUtf8();
    const QByteArray b = file("b.txt", "none here").toUtf8();
    const QByteArray c = file("c.txt", "q@r.ss").toUtf8();
    const QString big = file("big.txt", QByteArray(3000, ' ') + "big@big.example");
    const QString missing = dir.filePath("missing.txt");
    const QByteArray nul(1, '\0');
    struct Case {
        QStringList args;
        QByteArray out;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"-l", a, b, c}, a + "\n" + c + "\n", 0},
        {{"--files-with-matches", "-0", a, b, c}, a + nul + c + nul, 0},
        {{"--files-without-match", a, b, c}, b + "\n", 0},
        {{"--files-without-match", b}, b + "\n", 1},
        {{"-l", "--format=jsonl", c}, "{\"file\":\"" + c + "\"}\n", 0},
        {{"-H", "-0", c}, c + nul + "q@r.ss" + nul, 0},
        {{"--count-per-file", "-0", c}, c + nul + "1" + nul, 0},
        {{"-m", "1", a, c}, "x@y.zz\nq@r.ss\n", 0},
        {{"-m2", "-u", a, a}, "x@y.zz\nw@v.uu\n", 0},
        {{"--max-count=0", a}, "", 1},
        {{"-c", "-m1", a, c}, "2\n", 0},
        {{"-q", b, a}, "", 0},
        {{"-q", b}, "", 1},
        {{"-q", "-c", missing, a}, "", 0},
        {{"--max-filesize=1K", big, c}, "q@r.ss\n", 0},
        {{"--max-filesize=4K", big}, "big@big.example\n", 0},
        {{"-s", missing, c}, "q@r.ss\n", 2},
    };
    for (const Case& k : cases) {
        const Outcome r = extract(k.args);
        const std::string args = k.args.join(' ').toStdString();
        EXPECT_EQ(r.out, k.out) << args;
        EXPECT_EQ(r.exitCode, k.exitCode) << args;
        // Only a missing file says anything, and -s keeps it quiet.
        EXPECT_EQ(r.err.isEmpty(), !k.args.contains(missing) || k.args.contains("-s")) << args;
    }
}

TEST_F(RavelinExtract, HelpVersionAndBadOptions) {
    const Outcome help = extract({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: ravelin-extract [OPTION...] [FILE...]"));
    const Outcome version = extract({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("ravelin-extract (Ravelin) ")) << version.out.toStdString();
    EXPECT_TRUE(version.out.contains("License GPLv3+")) << version.out.toStdString();
    // The limits a user may meet are told.
    for (const char* limit : {"8 deep", "MIME parts 1024 deep", "16 MiB"})
        EXPECT_TRUE(help.out.contains(limit)) << limit;
    for (const char* bad : {"-x", "--uniq", "--block-size=0", "--format=xml", "-j0", "-m", "--max-depth=x",
                            "--max-filesize=1T"}) {
        const Outcome r = extract({QString::fromLatin1(bad), file("a.txt", "a@b.c")});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// csv stays RFC 4180 for other programs; excel-csv is what a Russian Excel opens by a
// double click: a byte-order mark, ';' between fields (quoted when they hold one), and a
// ' before a field Excel would take for a formula.
TEST_F(RavelinExtract, CsvForExcel) {
    const QString f = file("a;b.txt", "-x@y.zz q@r.ss\n");
    const QByteArray name = f.toUtf8();
    const QByteArray bom = "\xef\xbb\xbf";
    struct Case {
        QStringList args;
        QByteArray out;
    };
    const std::vector<Case> cases = {
        {{"--format=csv", f},
         "address,file,offset,line\n-x@y.zz," + name + ",0,1\nq@r.ss," + name + ",8,1\n"},
        {{"--format=excel-csv", f},
         bom + "address;file;offset;line\n'-x@y.zz;\"" + name + "\";0;1\nq@r.ss;\"" + name + "\";8;1\n"},
        {{"--format", "excel-csv", "--count-per-file", f}, bom + "file;count\n\"" + name + "\";2\n"},
        {{"--format=excel-csv", "-l", f}, bom + "\"" + name + "\"\n"},
        {{"--format=excel-csv", "-c", f}, bom + "2\n"},
        {{"--format=excel-csv", "-q", f}, ""},
    };
    for (const Case& c : cases) {
        const Outcome r = extract(c.args);
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0);
    }
    const QByteArray help = extract({"--help"}).out;
    for (const char* said : {"excel-csv", "RFC 4180", "--no-progress"})
        EXPECT_TRUE(help.contains(said)) << said;
}

// The command line, word for word: values after "=" or in the next word, letters bundled
// with a value in the rest of their word, "--" and "-", and every kind of mistake with
// its message and status. Long names are taken whole, never shortened.
TEST(RavelinExtractOptions, ReadTheCommandLineAsBefore) {
    const QByteArray input = "Alice@Example.org bob@example.org\nalice@example.org\n";
    const QByteArray all = "Alice@Example.org\nbob@example.org\nalice@example.org\n";
    const QByteArray first = "Alice@Example.org\n";
    const QByteArray csv = "address,file,offset,line\nAlice@Example.org,(standard input),0,1\n"
                           "bob@example.org,(standard input),18,1\nalice@example.org,(standard input),34,2\n";
    const auto bad = [](const char* what) {
        return "ravelin-extract: " + QByteArray(what) + "\nTry 'ravelin-extract --help'.\n";
    };
    struct Case {
        QStringList args;
        int status;
        QByteArray out;
        QByteArray err;
    };
    const std::vector<Case> cases = {
        {{"-u"}, 0, "Alice@Example.org\nbob@example.org\n", ""},
        {{"-c"}, 0, "3\n", ""},
        {{"-uc"}, 0, "2\n", ""},
        {{"-cu"}, 0, "2\n", ""},
        {{"-u", "-", "-c"}, 0, "2\n", ""},
        {{"-", "-u"}, 0, "Alice@Example.org\nbob@example.org\n", ""},
        {{"-m1"}, 0, first, ""},
        {{"-m", "1"}, 0, first, ""},
        {{"-um1"}, 0, first, ""},
        {{"--max-count=1"}, 0, first, ""},
        {{"--max-count", "1"}, 0, first, ""},
        {{"--max-count"}, 2, "", bad("invalid count ''")},
        {{"--max-count="}, 2, "", bad("invalid count ''")},
        {{"--max-count", "-u"}, 2, "", bad("invalid count '-u'")},
        {{"-m"}, 2, "", bad("invalid count ''")},
        {{"-mx"}, 2, "", bad("invalid count 'x'")},
        {{"-ux"}, 2, "", bad("unknown option 'x'")},
        {{"--uniq"}, 2, "", bad("unknown option '--uniq'")},
        {{"--unique=1"}, 2, "", bad("unknown option '--unique=1'")},
        {{"--unknown"}, 2, "", bad("unknown option '--unknown'")},
        {{"--help=x"}, 2, "", bad("unknown option '--help=x'")},
        {{"--format=csv"}, 0, csv, ""},
        {{"--format", "csv"}, 0, csv, ""},
        {{"--format="}, 2, "", bad("unknown format ''")},
        {{"--format"}, 2, "", bad("missing value for '--format'")},
        {{"--format=xml"}, 2, "", bad("unknown format 'xml'")},
        {{"--format=jsonl", "-c"}, 0, "{\"count\":3}\n", ""},
        {{"--include="}, 2, "", bad("missing pattern for '--include='")},
        {{"--include"}, 2, "", bad("missing pattern for '--include'")},
        {{"-j2"}, 0, all, ""},
        {{"-j", "2", "--", "-"}, 0, all, ""},
        {{"-j1025"}, 2, "", bad("invalid number of jobs '1025'")},
        {{"--jobs=x"}, 2, "", bad("invalid number of jobs 'x'")},
        {{"--jobs"}, 2, "", bad("invalid number of jobs ''")},
        {{"--max-depth=x"}, 2, "", bad("invalid depth 'x'")},
        {{"--max-filesize=1T"}, 2, "", bad("invalid size '1T'")},
        {{"--max-ratio"}, 2, "", bad("invalid ratio ''")},
        {{"--max-cpu-time=0"}, 2, "", bad("invalid number of seconds '0'")},
        {{"--", "-u"}, 2, "", "ravelin-extract: -u: No such file or directory\n"},
        {{"-q"}, 0, "", ""},
        {{"-l"}, 0, "(standard input)\n", ""},
    };
    for (const Case& c : cases) {
        const Outcome r = extract(c.args, input);
        const std::string args = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, c.status) << args;
        EXPECT_EQ(r.out, c.out) << args;
        // A Windows console program ends its messages' lines in CR LF.
        EXPECT_EQ(QByteArray(r.err).replace("\r\n", "\n"), c.err) << args;
    }
}
