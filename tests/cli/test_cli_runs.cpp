// ravelin-extract over many inputs: walking folders, reading on several threads with
// the output of one, the reports, and inputs that cannot be read.
#include "CliTestSupport.h"
#include "InputWalk.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

using ravelin::test::extract;
using ravelin::test::Outcome;
using Runs = ravelin::test::ExtractTest;

QByteArray lines(const QStringList& items) {
    QByteArray out;
    for (const QString& s : items)
        out += s.toUtf8() + '\n';
    return out;
}

} // namespace

TEST(Glob, MatchesLikeTheShell) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.txt", "a.txt", true},   {"*.txt", "a.txt.gz", false},
        {"*", ".hidden", true},     {"a?c", "abc", true},
        {"a?c", "ac", false},       {"[a-c]*", "b1", true},
        {"[!a-c]*", "b1", false},   {"*.[ch]", "x.h", true},
        {"\\*", "*", true},         {"\\*", "a", false},
        {"*a*b*c", "xaxbxc", true}, {"*a*b*c", "xaxbx", false},
        {"[", "[", false},          {"", "", true},
        {"**", "anything", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ravelin::cli::GlobMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// Name order within each folder, hidden files included, filters on names, links inside
// folders followed only with -L.
TEST_F(Runs, FoldersAreWalkedInNameOrder) {
    file("t/b.txt", "b@one.org");
    file("t/a/z.txt", "z@two.org");
    file("t/.hidden", "h@three.org");
    file("t/skip/s.txt", "s@four.org");
    file("t/c.log", "c@five.org");
    ASSERT_EQ(symlink("../outside", dir.filePath("t/link").toUtf8().constData()), 0);
    file("outside/o.txt", "o@six.org");
    const QString t = dir.filePath("t");
    EXPECT_EQ(extract({"-r", "-H", t}).out,
              lines({t + "/.hidden:h@three.org", t + "/a/z.txt:z@two.org", t + "/b.txt:b@one.org",
                     t + "/c.log:c@five.org", t + "/skip/s.txt:s@four.org"}));
    EXPECT_EQ(extract({"-r", "--include=*.txt", "--exclude", "skip", t}).out, "z@two.org\nb@one.org\n");
    EXPECT_EQ(extract({"-rL", "--include=o*", t}).out, "o@six.org\n");
    // Without -r a folder is an input that cannot be read.
    EXPECT_EQ(extract({t}).exitCode, 2);

    // A folder whose listing takes the system several reads: every file, in name order.
    QStringList expected;
    for (int i = 1500; i-- > 0;) {
        const QString name = QStringLiteral("many/%1%2.txt").arg(i, 4, 10, QChar('0')).arg(QString(96, 'n'));
        file(name, "m" + QByteArray::number(i) + "@many.example");
        expected.prepend(dir.filePath(name) + ":m" + QString::number(i) + "@many.example");
    }
    EXPECT_EQ(extract({"-r", "-H", dir.filePath("many")}).out, lines(expected));
}

// Every thread count, and a large file cut into parts at any place, give the output of
// one thread reading it whole: addresses, offsets, lines and first occurrences.
TEST_F(Runs, ThreadsAndPartsDoNotChangeTheOutput) {
    QByteArray big;
    for (int i = 0; big.size() < 300000; ++i)
        big += "line " + QByteArray::number(i) + QByteArray(i % 13, '.') + " u" + QByteArray::number(i % 97) +
               "@host" + QByteArray::number(i % 5) + ".example" + (i % 3 ? " \n" : "\r\n") +
               QByteArray(i % 50, 'x') + (i % 7 ? " " : "@");
    for (int i = 0; i < 40; ++i)
        file(QStringLiteral("tree/f%1.txt").arg(i, 2, 10, QChar('0')),
             "a" + QByteArray::number(i % 9) + "@small.example\nB" + QByteArray::number(i % 4) +
                 "@Small.Example");
    file("tree/g.txt", big);
    // Folders listed on several threads at once still come in their places: nested,
    // empty, between files, one that cannot be read, a large file cut into parts inside.
    for (const char* name : {"tree/f20/a.txt", "tree/f20/b/c.txt", "tree/f20/b/d/e.txt", "tree/h/i.txt",
                             "tree/h/j/k.txt", "tree/a0/z.txt"})
        file(name, QByteArray(name).mid(5).replace('/', '.') + "@nested.example\n");
    QDir().mkpath(dir.filePath("tree/f20/empty"));
    file("tree/h/j/big.txt", big);
    if (geteuid() != 0) {
        file("tree/h/locked/x.txt", "x@locked.example");
        QFile::setPermissions(dir.filePath("tree/h/locked"), {});
    }
    const QString tree = dir.filePath("tree");
    for (const QStringList& report :
         {QStringList{"--format=jsonl"}, QStringList{"-u", "-H"}, QStringList{"--count-per-file", "-u"}}) {
        const Outcome one = extract(QStringList{"-r", "-j1"} + report + QStringList{tree});
        ASSERT_EQ(one.exitCode, geteuid() != 0 ? 2 : 0) << one.err.toStdString();
        ASSERT_TRUE(one.out.contains("/a0/z.txt") && one.out.contains("/h/j/k.txt")) << one.out.toStdString();
        for (const char* jobs : {"-j1", "-j2", "-j5"}) {
            for (const char* block : {"--block-size=1000", "--block-size=4093"}) {
                const Outcome many = extract(QStringList{"-r", jobs, block} + report + QStringList{tree});
                EXPECT_EQ(many.out, one.out) << report.join(' ').toStdString() << " " << jobs << " " << block;
                EXPECT_EQ(many.err, one.err);
            }
        }
    }
    QFile::setPermissions(dir.filePath("tree/h/locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(Runs, ReportsQuoteAndCount) {
    const QString odd = file("a,\"b\".txt", "x@y.zz\nX@Y.ZZ w@v.uu");
    const QString plain = file("p.txt", "\n\nq@r.ss");
    struct Case {
        QStringList args;
        QByteArray out;
    };
    const std::vector<Case> cases = {
        {{"--format=csv", odd, plain},
         "address,file,offset,line\nx@y.zz,\"" + odd.toUtf8().replace("\"", "\"\"") + "\",0,1\nX@Y.ZZ,\"" +
             odd.toUtf8().replace("\"", "\"\"") + "\",7,2\nw@v.uu,\"" + odd.toUtf8().replace("\"", "\"\"") +
             "\",14,2\nq@r.ss," + plain.toUtf8() + ",2,3\n"},
        {{"--format=jsonl", "-u", plain},
         "{\"address\":\"q@r.ss\",\"file\":\"" + plain.toUtf8() + "\",\"offset\":2,\"line\":3}\n"},
        {{"-0", "-u", odd}, QByteArray("x@y.zz\0w@v.uu\0", 14)},
        {{"--count-per-file", "-u", odd, plain}, odd.toUtf8() + ":2\n" + plain.toUtf8() + ":1\n"},
        {{"-c", "--count-per-file", odd, plain}, odd.toUtf8() + ":3\n" + plain.toUtf8() + ":1\n4\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = extract(c.args);
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0);
    }
}

// Each bad input is named with the reason, exit status 2, and the rest is still read.
TEST_F(Runs, BadInputIsNamedAndTheRestRead) {
    const QString good = file("good.txt", "good@one.org");
    // A name that is not UTF-8 is shown with escapes; the file is still read.
    file("names/x.txt", "");
    const QByteArray names = QFile::encodeName(dir.filePath("names"));
    {
        const int fd = ::open((names + "/bad\xff.txt").constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "in@bad-name.org", 15), 15);
        ::close(fd);
    }
    Outcome r = extract({"-r", QFile::decodeName(names), good});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "in@bad-name.org\ngood@one.org\n");
    EXPECT_TRUE(r.err.contains(names + "/bad\\xff.txt: the name is not valid UTF-8")) << r.err.toStdString();

    // A link back into a folder being walked, followed with -L.
    file("loop/in.txt", "loop@one.org");
    ASSERT_EQ(symlink("../loop", dir.filePath("loop/again").toUtf8().constData()), 0);
    r = extract({"-rL", "--include=*.txt", dir.filePath("loop"), good});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "loop@one.org\ngood@one.org\n");
    EXPECT_TRUE(r.err.contains((dir.filePath("loop/again") + ": symbolic link loop").toUtf8()))
        << r.err.toStdString();

    if (geteuid() != 0) {
        const QString locked = file("locked.txt", "no@one.org");
        QFile::setPermissions(locked, {});
        r = extract({locked, good});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "good@one.org\n");
        EXPECT_TRUE(r.err.contains((locked + ": Permission denied").toUtf8())) << r.err.toStdString();
    }

#ifdef RAVELIN_HAVE_GMIME
    const QString broken = file("broken.mbox", "From a@b.c Mon Jan  1 00:00:00 2024\nFrom: one@box.example\n"
                                               "Date: Mon, 1 Jan 2024 00:00:00 +0000\n"
                                               "Content-Type: multipart/mixed\n\nbody@box.example\n");
    r = extract({broken, good});
    // The body the parser cannot split is read as text; a note says so, and nothing
    // was lost.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "one@box.example\nbody@box.example\ngood@one.org\n");
    EXPECT_TRUE(r.err.contains((broken + ": broken MIME: a multipart without a boundary").toUtf8()))
        << r.err.toStdString();
#endif
}

// A run longer than a second shows its progress on standard error when that is a
// terminal (here the one `script` makes), and nothing otherwise.
TEST(Progress, OnlyOnATerminal) {
    const QString slow =
        QStringLiteral("(echo a@b.cc; sleep 1.6; echo c@d.ee) | '%1' -c").arg(RAVELIN_EXTRACT_BIN);
    QProcess terminal;
    terminal.start(QStringLiteral("script"), {"-qec", slow, "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(30000));
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_TRUE(shown.contains(" files, ") && shown.contains(" addresses, ") && shown.contains(" MB/s"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("2\r\n")) << shown.toStdString();

    QProcess pipe;
    pipe.start(QStringLiteral("sh"), {"-c", slow});
    ASSERT_TRUE(pipe.waitForFinished(30000));
    EXPECT_EQ(pipe.readAllStandardOutput(), "2\n");
    EXPECT_TRUE(pipe.readAllStandardError().isEmpty());
}
