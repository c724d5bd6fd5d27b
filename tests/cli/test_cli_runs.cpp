// ravelin-extract over many inputs: walking folders, reading on several threads with
// the output of one, the reports, and inputs that cannot be read.
#include "CliTestSupport.h"
#include "cli/InputWalk.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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
    // --max-depth counts the levels below an operand, and reads folders without -r.
    EXPECT_EQ(extract({"--max-depth=1", t}).out, "h@three.org\nb@one.org\nc@five.org\n");
    EXPECT_EQ(extract({"--max-depth", "2", "--include=z*", t}).out, "z@two.org\n");
    EXPECT_EQ(extract({"--max-depth=0", t}).exitCode, 1);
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
    // An archive's results come in pieces too, its members' lines counted across them.
    file("packed/one.txt", big);
    file("packed/two.txt", "two@packed.example");
    ASSERT_EQ(QProcess::execute("tar", {"czf", dir.filePath("tree/h/k.tgz"), "-C", dir.filePath("packed"),
                                        "one.txt", "two.txt"}),
              0);
    if (geteuid() != 0) {
        file("tree/h/locked/x.txt", "x@locked.example");
        QFile::setPermissions(dir.filePath("tree/h/locked"), {});
    }
    const QString tree = dir.filePath("tree");
    for (const QStringList& report : {QStringList{"--format=jsonl"}, QStringList{"-u", "-H"},
                                      QStringList{"--count-per-file", "-u"}, QStringList{}}) {
        const Outcome one = extract(QStringList{"-r", "-j1"} + report + QStringList{tree});
        ASSERT_EQ(one.exitCode, geteuid() != 0 ? 2 : 0) << one.err.toStdString();
        ASSERT_TRUE(report.isEmpty() || (one.out.contains("/a0/z.txt") && one.out.contains("/h/j/k.txt") &&
                                         one.out.contains("k.tgz:two.txt")))
            << one.out.toStdString();
        // Results handed on in pieces of a few addresses, inside a file or a part of one.
        for (const char* jobs : {"-j1", "-j2", "-j5"}) {
            for (const char* block : {"--block-size=1000", "--block-size=4093"}) {
                for (const char* piece : {"--piece-size=8192", "--piece-size=3"}) {
                    const Outcome many =
                        extract(QStringList{"-r", jobs, block, piece} + report + QStringList{tree});
                    EXPECT_EQ(many.out, one.out)
                        << report.join(' ').toStdString() << " " << jobs << " " << block << " " << piece;
                    EXPECT_EQ(many.err, one.err);
                }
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
    // A link back into a folder being walked, followed with -L.
    file("loop/in.txt", "loop@one.org");
    ASSERT_EQ(symlink("../loop", dir.filePath("loop/again").toUtf8().constData()), 0);
    Outcome r = extract({"-rL", "--include=*.txt", dir.filePath("loop"), good});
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

// A name that is not UTF-8 is an ordinary name: printed as its bytes, and in JSON (which
// must be UTF-8) with each stray byte as the lone surrogate U+DC00 + byte, which no valid
// name holds; so a real backslash stays apart from it.
TEST_F(Runs, NamesThatAreNotUtf8AreTheirBytes) {
    file("names/x.txt", "");
    const QByteArray names = QFile::encodeName(dir.filePath("names"));
    const QByteArray bad = names + "/b\xe9\\xe9-\xc3\xa9.txt";
    {
        const int fd = ::open(bad.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "in@bad-name.org", 15), 15);
        ::close(fd);
    }
    const QByteArray nul(1, '\0');
    struct Case {
        QStringList args;
        QByteArray out;
    };
    const std::vector<Case> cases = {
        {{"-r"}, "in@bad-name.org\n"},
        {{"-r", "-H"}, bad + ":in@bad-name.org\n"},
        {{"-r", "-H", "-0"}, bad + nul + "in@bad-name.org" + nul},
        {{"-r", "-l"}, bad + "\n"},
        {{"-r", "--format=csv"}, "address,file,offset,line\nin@bad-name.org," + bad + ",0,1\n"},
        {{"-r", "--format=jsonl"},
         "{\"address\":\"in@bad-name.org\",\"file\":\"" + names + "/b\\udce9\\\\xe9-\xc3\xa9.txt\"," +
             "\"offset\":0,\"line\":1}\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = extract(c.args + QStringList{QFile::decodeName(names)});
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // Named on the command line as well (by the shell: the bytes as they are).
    QProcess shell;
    shell.setWorkingDirectory(QFile::decodeName(names));
    shell.start(QStringLiteral("sh"), {"-c", QStringLiteral("'%1' -H b*.txt").arg(RAVELIN_EXTRACT_BIN)});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.readAllStandardOutput(), bad.mid(names.size() + 1) + ":in@bad-name.org\n");
    EXPECT_EQ(shell.exitCode(), 0);
    ::unlink(bad.constData()); // which the temporary folder, going by names as text, cannot
}

// The first write that fails ends the run: the output cannot hold what is still to be
// read. A FIFO that nobody writes after the file shows it: reading on would block there
// for ever. A closed pipe ends it as SIGPIPE does, quietly, also once the mail module
// (whose libraries ignore SIGPIPE) is loaded.
TEST_F(Runs, AFailedWriteEndsTheRun) {
    QByteArray many;
    for (int i = 0; i < 100000; ++i)
        many += "user" + QByteArray::number(i) + "@example.org\n";
    const QString text = file("many.txt", many);
    const QString mail =
        file("m.eml", "From: a@b.cc\nDate: Mon, 1 Jan 2024 00:00:00 +0000\nSubject: s\n\nbody\n");
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    const QString tool = QStringLiteral(RAVELIN_EXTRACT_BIN);
    auto run = [&](const QString& command) {
        QProcess p;
        p.start(QStringLiteral("bash"), {"-c", command});
        EXPECT_TRUE(p.waitForFinished(30000)) << command.toStdString();
        // A run that went on to the FIFO is let go: an end of file for it.
        if (const int writer = ::open(fifo.toUtf8().constData(), O_WRONLY | O_NONBLOCK); writer >= 0)
            ::close(writer);
        p.waitForFinished();
        return Outcome{p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    };
    for (const char* jobs : {"-j1", "-j2"}) {
        const QString args = QStringLiteral("'%1' %2 '%3' '%4' '%5'").arg(tool, jobs, mail, text, fifo);
        Outcome r = run(args + " > /dev/full");
        EXPECT_EQ(r.exitCode, 2) << jobs;
        EXPECT_EQ(r.err, "ravelin-extract: cannot write the output: No space left on device\n") << jobs;
        r = run(args + " | head -1; echo \"${PIPESTATUS[0]}\"");
        EXPECT_EQ(r.out, "a@b.cc\n141\n") << jobs;
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
    // Help and version are output too.
    for (const char* option : {"--help", "--version"}) {
        const Outcome r = run(QStringLiteral("'%1' %2 > /dev/full").arg(tool, option));
        EXPECT_EQ(r.exitCode, 2) << option;
        EXPECT_TRUE(r.err.contains("cannot write the output")) << option;
    }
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

    // Output that comes while the line is shown starts on a line of its own: the line is
    // cleared first.
    const QString addresses = QStringLiteral("(echo a@b.cc; sleep 1.6; yes c@d.ee | head -c 300000) | '%1'")
                                  .arg(RAVELIN_EXTRACT_BIN);
    QProcess shared;
    shared.start(QStringLiteral("script"), {"-qec", addresses, "/dev/null"});
    ASSERT_TRUE(shared.waitForFinished(30000));
    const QByteArray both = shared.readAllStandardOutput();
    const qsizetype line = both.indexOf(" MB/s\x1b[K");
    ASSERT_GE(line, 0) << both.left(2000).toStdString();
    for (qsizetype at = line; at >= 0; at = both.indexOf(" MB/s\x1b[K", at + 1))
        EXPECT_EQ(both.mid(at + 8, 1), "\r") << both.mid(at, 40).toStdString();
    EXPECT_EQ(both.count("c@d.ee"), 300000 / 7);

    QProcess pipe;
    pipe.start(QStringLiteral("sh"), {"-c", slow});
    ASSERT_TRUE(pipe.waitForFinished(30000));
    EXPECT_EQ(pipe.readAllStandardOutput(), "2\n");
    EXPECT_TRUE(pipe.readAllStandardError().isEmpty());
}

// An input's addresses reach a pipe once it is read, before the next input ends (here a
// FIFO that the test keeps open), also when one thread holds both in one batch.
TEST_F(Runs, AnInputIsPrintedOnceRead) {
    const QString first = file("first.txt", "first@one.example\n");
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(mkfifo(fifo.toUtf8().constData(), 0600), 0);
    for (const char* jobs : {"-j1", "-j2"}) {
        QProcess p;
        p.start(QStringLiteral(RAVELIN_EXTRACT_BIN), {jobs, first, fifo});
        ASSERT_TRUE(p.waitForStarted());
        const int writer = ::open(fifo.toUtf8().constData(), O_WRONLY);
        ASSERT_GE(writer, 0);
        QByteArray seen;
        while (!seen.contains('\n') && p.waitForReadyRead(20000))
            seen += p.readAllStandardOutput();
        EXPECT_EQ(seen, "first@one.example\n") << jobs;
        EXPECT_EQ(p.state(), QProcess::Running) << jobs;
        ASSERT_EQ(::write(writer, "second@two.example\n", 19), 19);
        ::close(writer);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(seen + p.readAllStandardOutput(), "first@one.example\nsecond@two.example\n") << jobs;
    }
}

// An input that never ends, with one address at its start, is given up as soon as
// nothing more of it can count: -q has its answer, -m or -l have what they report of it,
// the output is full or its reader gone.
TEST(EarlyEnd, AnEndlessInputStops) {
    struct Case {
        const char* tail;
        QByteArray out;
        int status;
    };
    const Case cases[] = {
        {"-q", "", 0},
        {"-m1", "a@b.cc\n", 0},
        {"-l", "(standard input)\n", 0},
        {"--count-per-file -m1", "(standard input):1\n", 0},
        {"> /dev/full", "ravelin-extract: cannot write the output: No space left on device\n", 2},
        {"| head -1", "a@b.cc\n", 141},
    };
    // Lines of a few hundred bytes, so that the head by which an input is told plain
    // text comes soon, then one every 20 ms, for longer than the test waits (but not for
    // ever, so that a run that fails leaves nothing behind).
    const QString writer = QStringLiteral("echo a@b.cc; for i in $(seq 3000); do echo %1; sleep 0.02; done")
                               .arg(QString(300, 'f'));
    for (const char* jobs : {"-j1", "-j2"}) {
        for (const Case& c : cases) {
            const QString command = QStringLiteral("(%1) | '%2' %3 2>&1 %4; echo \"${PIPESTATUS[1]}\"")
                                        .arg(writer, RAVELIN_EXTRACT_BIN, jobs, c.tail);
            QProcess p;
            p.start(QStringLiteral("bash"), {"-c", command});
            const bool ended = p.waitForFinished(20000);
            EXPECT_TRUE(ended) << jobs << " " << c.tail;
            if (!ended) {
                p.kill();
                p.waitForFinished();
                continue;
            }
            EXPECT_EQ(p.readAllStandardOutput(), c.out + QByteArray::number(c.status) + "\n")
                << jobs << " " << c.tail;
        }
    }
}

// Output that goes through a pipe to the terminal where the progress is shown: the line
// is drawn only while the output is quiet and cleared before it goes on, so that no
// address is cut in two or follows the progress on its line.
TEST(Progress, KeepsOffPipedOutput) {
    const QString run = QStringLiteral("(echo a@b.cc; sleep 1.6; yes c@d.ee | head -c 700000; sleep 1; "
                                       "yes e@f.gg | head -c 700000) | '%1' | cat")
                            .arg(RAVELIN_EXTRACT_BIN);
    QProcess terminal;
    terminal.start(QStringLiteral("script"), {"-qec", run, "/dev/null"});
    ASSERT_TRUE(terminal.waitForFinished(30000));
    const QByteArray shown = terminal.readAllStandardOutput();
    EXPECT_TRUE(shown.contains(" MB/s\x1b[K")) << shown.left(300).toStdString();
    qsizetype addresses = 0;
    for (QByteArray line : shown.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.contains('@'))
            continue;
        ++addresses;
        // Whatever stood on the line before was cleared: "\r" and "erase to the end".
        if (const qsizetype erase = line.lastIndexOf("\x1b[K"); erase >= 0) {
            EXPECT_EQ(line.mid(erase - 1, 4), "\r\x1b[K") << line.toStdString();
            line = line.mid(erase + 3);
        }
        EXPECT_TRUE(line == "a@b.cc" || line == "c@d.ee" || line == "e@f.gg") << line.toStdString();
    }
    EXPECT_EQ(addresses, 1 + 2 * (700000 / 7));
}
