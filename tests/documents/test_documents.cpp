// ravelin-extract on documents whose text is not their bytes: compressed files,
// archives, office documents, RTF, UTF-16 text and mail; fixtures made at test time.
#include "CliTestSupport.h"

#ifdef RAVELIN_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>
#endif

#include <QStandardPaths>
#include <QStringEncoder>

#include <set>
#include <utility>
#include <vector>

namespace {

using ravelin::test::extract;
using ravelin::test::Outcome;
using Documents = ravelin::test::ExtractTest;
using Members = std::vector<std::pair<QByteArray, QByteArray>>;

#ifdef RAVELIN_HAVE_LIBARCHIVE
// An archive (or, with format "raw", one compressed stream) made with libarchive.
QByteArray pack(const char* format, const char* filter, const Members& members) {
    QByteArray out;
    archive* a = archive_write_new();
    if (std::string_view(format) == "raw") {
        archive_write_set_format_raw(a);
    } else if (std::string_view(format) == "zip-stored") {
        // An OpenDocument's type stands uncompressed at its start, for those who tell
        // a document by its first bytes.
        archive_write_set_format_zip(a);
        archive_write_set_format_option(a, "zip", "compression", "store");
    } else {
        archive_write_set_format_by_name(a, format);
    }
    if (filter)
        archive_write_add_filter_by_name(a, filter);
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(
        a, &out, nullptr,
        [](archive*, void* data, const void* buffer, size_t n) -> la_ssize_t {
            static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer), qsizetype(n));
            return la_ssize_t(n);
        },
        nullptr);
    for (const auto& [name, bytes] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.constData());
        archive_entry_set_size(e, bytes.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}
#endif

const QByteArray kText = "Mail x@y.zz or First.Last@mail.example.org.\n";

// What another program writes to its standard output from `input`; empty, with a failure,
// when it cannot be run.
QByteArray run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " is needed (scripts/install-deps)";
        return {};
    }
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return p.readAllStandardOutput();
}

// The addresses the tool finds in some text, one per line, in order.
QList<QByteArray> addressesIn(const QByteArray& text) {
    QList<QByteArray> lines = extract({"-"}, text).out.split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

#ifdef RAVELIN_HAVE_LIBARCHIVE

// Recognised by content whatever the name; members in archive order, named after the archive.
TEST_F(Documents, CompressedFilesAndArchivesAreReadByContent) {
    for (const char* filter : {"gzip", "bzip2", "xz", "zstd"}) {
        const QString path =
            file(QStringLiteral("plain-%1.dat").arg(filter), pack("raw", filter, {{"d", kText}}));
        const Outcome r = extract({"-H", path});
        EXPECT_EQ(r.out, (path + ":x@y.zz\n" + path + ":First.Last@mail.example.org\n").toUtf8()) << filter;
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    const QByteArray inner = pack("zip", nullptr, {{"in/b.txt", "b@inner.org"}});
    const QString tgz =
        file("t.tgz",
             pack("ustar", "gzip", {{"z.txt", "z@first.org"}, {"in.zip", inner}, {"a.txt", "a@last.org"}}));
    const Outcome r = extract({"-H", tgz});
    EXPECT_EQ(r.out, (tgz + ":z.txt:z@first.org\n" + tgz + ":in.zip:in/b.txt:b@inner.org\n" + tgz +
                      ":a.txt:a@last.org\n")
                         .toUtf8());
    // The same archive through standard input.
    EXPECT_EQ(extract({"-H", "-"}, ravelin::test::readAll(tgz)).out,
              "(standard input):z.txt:z@first.org\n(standard input):in.zip:in/b.txt:b@inner.org\n"
              "(standard input):a.txt:a@last.org\n");
}

// Member names in UTF-8 (a zip written by Python's zipfile, which flags them so) are
// shown as they are, whatever the locale the tool runs in.
TEST_F(Documents, MemberNamesInUtf8AreKept) {
    static const char kZip[] =
        "\x50\x4b\x03\x04\x14\x00\x00\x08\x00\x00\xe5\xab\x90\x5d\x1b\xc6\x62\x8c\x15\x00\x00\x00\x15\x00"
        "\x00\x00\x17\x00\x00\x00\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\x2f\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb"
        "\x2e\x74\x78\x74\x74\x6f\x3a\x20\x61\x6e\x6e\x61\x40\x65\x78\x61\x6d\x70\x6c\x65\x2e\x6f\x72\x67"
        "\x0a\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x08\x00\x00\xe5\xab\x90\x5d\x1b\xc6\x62\x8c\x15\x00\x00"
        "\x00\x15\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\xd0"
        "\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\x2f\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb\x2e\x74\x78\x74\x50\x4b"
        "\x05\x06\x00\x00\x00\x00\x01\x00\x01\x00\x45\x00\x00\x00\x4a\x00\x00\x00\x00\x00";
    const QString zip = file("names.zip", QByteArray(kZip, sizeof kZip - 1));
    for (const char* locale : {"C", "C.UTF-8"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", locale);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(RAVELIN_EXTRACT_BIN), {"-H", zip});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.readAllStandardOutput(),
                  (zip + QStringLiteral(":папка/файл.txt:anna@example.org\n")).toUtf8())
            << locale;
        EXPECT_EQ(p.exitCode(), 0) << locale;
    }
}

#ifdef RAVELIN_EXTRACT_MODULES
// The readers of archives, mail and RTF are loaded when a document first needs one; a copy of
// the tool without them says so for each such file and reads everything else.
TEST_F(Documents, AMissingModuleIsNamed) {
    const QString alone = dir.filePath("bin/ravelin-extract");
    QDir().mkpath(dir.filePath("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RAVELIN_EXTRACT_BIN), alone));
    const QString gz = file("a.gz", pack("raw", "gzip", {{"d", kText}}));
    const QString plain = file("p.txt", "p@plain.example");
    QProcess p;
    p.start(alone, {gz, plain});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 2);
    EXPECT_EQ(p.readAllStandardOutput(), "p@plain.example\n");
    const QByteArray err = p.readAllStandardError();
    EXPECT_TRUE(err.contains(
        (gz + ": cannot load the reader of archives: ravelin-extract-archives.so is neither in ").toUtf8()))
        << err.toStdString();
}
#endif

// Runs of one paragraph are joined, so an address split by formatting is found whole;
// entities are decoded; paragraphs and cells do not run together.
TEST_F(Documents, OfficeDocumentsGiveTheirText) {
    const QByteArray docx =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>
  <w:p><w:r><w:t>Write to us</w:t></w:r>
       <w:r><w:rPr><w:b/></w:rPr><w:t>er@exa</w:t></w:r>
       <w:r><w:t>mple.com</w:t></w:r></w:p>
  <w:p><w:r><w:t>ent&#64;ity.org</w:t></w:r></w:p><w:p><w:r><w:t>next@para.org</w:t></w:r></w:p>
</w:body></w:document>)";
    const QByteArray xlsx = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>cell@one.org</t></si><si><r><t>ri</t></r><r><t>ch@two.org</t></r></si></sst>)";
    const QByteArray odt =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:xlink="http://www.w3.org/1999/xlink">
<office:body><office:text><text:p>od<text:span>t@spl</text:span>it.org</text:p>
<text:p><text:a xlink:href="mailto:link@only.org">write</text:a></text:p></office:text></office:body>
</office:document-content>)";
    const QString d = file("a.docx", pack("zip", nullptr,
                                          {{"[Content_Types].xml", "<Types/>"},
                                           {"word/document.xml", docx},
                                           {"word/media/image1.png", "not@an-image.org"}}));
    const QString x = file(
        "noext", pack("zip", nullptr, {{"[Content_Types].xml", "<Types/>"}, {"xl/sharedStrings.xml", xlsx}}));
    const QString o =
        file("c.odt", pack("zip", nullptr,
                           {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", odt}}));
    const Outcome r = extract({"-H", d, x, o});
    EXPECT_EQ(r.out,
              (d + ":user@example.com\n" + d + ":ent@ity.org\n" + d + ":next@para.org\n" + x +
               ":cell@one.org\n" + x + ":rich@two.org\n" + o + ":odt@split.org\n" + o + ":link@only.org\n")
                  .toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// A damaged archive, a zip bomb and a member past the size limit are named with the
// reason; what came before them, the members after one past the limits, and the other
// files are still read.
TEST_F(Documents, DamagedAndExplosiveArchivesAreNamed) {
    const QString good = file("good.txt", "good@one.org");
    QByteArray noise = "b@second.org ";
    for (unsigned i = 1; noise.size() < 5000; i = i * 1103515245u + 12345u)
        noise += "abcdefgh ijk\n"[(i >> 16) % 13];
    QByteArray damaged = pack("zip", nullptr, {{"a.txt", "a@first.org"}, {"b.txt", noise}});
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 40; ++i)
        damaged[i] = char(damaged[i] ^ 0x55);
    const QByteArray repeated(8 << 20, 'q');
    struct Case {
        QString path;
        QStringList options;
        QByteArray out;
        QString reason;
    };
    const std::vector<Case> cases = {
        // The damage shows only in the member's checksum: its text is read, and the damage said.
        {file("damaged.zip", damaged), {}, "a@first.org\nb@second.org\n", "damaged.zip:b.txt: damaged data"},
        // Cut short: what was decoded before the cut is read.
        {file("cut.gz", pack("raw", "gzip", {{"d", noise}}).left(1000)),
         {},
         "b@second.org\n",
         "cut.gz: cut short; the text before it is read"},
        {file("bomb.zip",
              pack("zip", nullptr, {{"a.txt", "a@first.org"}, {"zeros", repeated}, {"c.txt", "c@c.cc"}})),
         {},
         "a@first.org\nc@c.cc\n",
         "bomb.zip:zeros: expands more than 100 times its compressed size"},
        {file("bomb.tgz", pack("ustar", "gzip", {{"zeros", repeated}, {"c.txt", "c@c.cc"}})),
         {},
         "c@c.cc\n",
         "bomb.tgz:zeros: expands more than 100 times its compressed size"},
        {file("big.gz", pack("raw", "gzip", {{"d", repeated}})),
         {"--max-member-size=1M", "--max-ratio=100000"},
         "",
         "big.gz: expands past 1 MiB (--max-member-size)"},
        {file("big.tar", pack("ustar", nullptr, {{"big", repeated}, {"c.txt", "c@c.cc"}})),
         {"--max-member-size=1M"},
         "c@c.cc\n",
         "big.tar:big: larger than 1 MiB (--max-member-size); left out"},
    };
    for (const Case& c : cases) {
        const Outcome r = extract(c.options + QStringList{c.path, good});
        EXPECT_EQ(r.exitCode, 2) << c.path.toStdString();
        EXPECT_EQ(r.out, c.out + "good@one.org\n") << c.path.toStdString();
        EXPECT_TRUE(r.err.contains(dir.filePath(c.reason).toUtf8())) << r.err.toStdString();
    }
    // Raised limits let the bomb through.
    EXPECT_EQ(extract({"--max-ratio=100000", cases[2].path}).out, "a@first.org\nc@c.cc\n");
}

// Compressed files and archives that other programs wrote, cut short at several points:
// the text before the cut is read, all that the program that reads them writes (gzip,
// bzip2, xz and zstd are decoded by this program ahead of libarchive, which would keep
// back its last piece), and the cut is said (exit status 2).
TEST_F(Documents, CutFilesKeepTheTextBeforeTheCut) {
#ifdef _WIN32
    GTEST_SKIP() << "the programs compared with run on the build machine";
#endif
    const QByteArray text = ravelin::test::ManyAddresses();
    const QString plain = file("many.txt", text);
    struct Case {
        QString name;
        QByteArray whole;   // as the other program wrote it
        QStringList reader; // the program that reads it back, on standard input
        qsizetype slack;    // bytes of text that may go missing before the cut
    };
    const std::vector<Case> cases = {
        {"many.gz", run("gzip", {"-c", plain}), {"zcat"}, 0},
        {"many.bz2", run("bzip2", {"-c", plain}), {"bzcat"}, 0},
        {"many.xz", run("xz", {"-c", plain}), {"xzcat"}, 0},
        {"many.zst", run("zstd", {"-q", "-c", plain}), {"zstdcat", "-q"}, 0},
        {"many.tar", run("bsdtar", {"-cf", "-", "-C", dir.path(), "many.txt"}), {"bsdtar", "-xOf", "-"}, 0},
        {"many.tar.gz",
         run("bsdtar", {"-czf", "-", "-C", dir.path(), "many.txt"}),
         {"bsdtar", "-xOf", "-"},
         0},
        {"many.zip",
         run("bsdtar", {"--format=zip", "-cf", "-", "-C", dir.path(), "many.txt"}),
         {"bsdtar", "-xOf", "-"},
         0},
        {"stored.zip",
         run("bsdtar",
             {"--format=zip", "--options=zip:compression=store", "-cf", "-", "-C", dir.path(), "many.txt"}),
         {"bsdtar", "-xOf", "-"},
         0},
    };
    for (const Case& c : cases) {
        ASSERT_GT(c.whole.size(), 1000) << c.name.toStdString();
        for (const double at : {0.1, 0.5, 0.8, 0.97}) {
            const QByteArray cut = c.whole.left(qsizetype(double(c.whole.size()) * at));
            const QString path = file(c.name, cut);
            const QList<QByteArray> expected = addressesIn(run(c.reader.first(), c.reader.mid(1), cut));
            const Outcome r = extract({path});
            QList<QByteArray> found = r.out.split('\n');
            found.removeAll(QByteArray());
            const std::string what = c.name.toStdString() + " cut at " + std::to_string(at);
            // (A cut in what follows the text, bsdtar's padding or a zip's directory, loses
            // nothing, and the reader says nothing either.)
            if (expected.size() < 20000) {
                EXPECT_EQ(r.exitCode, 2) << what << r.err.toStdString();
                EXPECT_TRUE(r.err.contains("cut short")) << what << r.err.toStdString();
            }
            // What is found is what the reader found, in its order, and may go on further
            // (zcat and bzcat keep back their last piece), less a tail of `slack`; the last
            // address the shorter gives may be cut.
            const qsizetype common = std::max<qsizetype>(std::min(found.size(), expected.size()) - 1, 0);
            EXPECT_EQ(found.mid(0, common), expected.mid(0, common)) << what;
            const qsizetype line = text.size() / 20000;
            EXPECT_LE((expected.size() - found.size()) * line, c.slack + 2 * line)
                << what << ": " << found.size() << " of " << expected.size();
            if (!expected.isEmpty()) {
                EXPECT_GT(found.size(), 0) << what;
            }
        }
    }
}

// What only looks like an archive is read as text: an end-of-zip record followed by text,
// a zip's local header whose member's text breaks off, and a tar header whose text does;
// what is an archive is not.
TEST_F(Documents, WhatOnlyLooksLikeAnArchiveIsText) {
#ifdef _WIN32
    GTEST_SKIP() << "the archives are written by bsdtar, on the build machine";
#endif
    QByteArray text;
    for (int i = 0; i < 50; ++i)
        text += "note " + QByteArray::number(i) + " to writer" + QByteArray::number(i) + "@look.example\n";
    const QString plain = file("note.txt", text);
    const QByteArray stored = run("bsdtar", {"--format=zip", "--options=zip:compression=store", "-cf", "-",
                                             "-C", dir.path(), "note.txt"});
    const QByteArray tar = run("bsdtar", {"--format=ustar", "-cf", "-", "-C", dir.path(), "note.txt"});
    const qsizetype half = text.size() / 2;
    const QList<QByteArray> firstHalf = addressesIn(text.left(half - 40));
    struct Case {
        const char* name;
        QByteArray bytes;
        int exitCode;
        bool cut;
    };
    const std::vector<Case> cases = {
        {"end-record.zip", QByteArray("PK\x05\x06", 4) + " " + text, 0, false},
        {"local-header.zip", stored.left(stored.indexOf("note 0") + half), 2, true},
        {"header.tar", tar.left(512 + half), 2, true},
    };
    for (const Case& c : cases) {
        const Outcome r = extract({file(c.name, c.bytes)});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.name;
        if (c.cut) {
            EXPECT_TRUE(r.out.startsWith(firstHalf.join('\n') + '\n')) << c.name << r.out.toStdString();
        } else {
            EXPECT_EQ(r.out, extract({plain}).out) << c.name;
        }
    }
    // Nor is one whose first member is encrypted (by Info-ZIP's zip): it is named, and left out.
    const QString locked = dir.filePath("locked.zip");
    run("zip", {"-q", "-j", "-P", "secret", locked, plain});
    const Outcome encrypted = extract({locked});
    EXPECT_EQ(encrypted.exitCode, 2);
    EXPECT_EQ(encrypted.err,
              "ravelin-extract: " + locked.toUtf8() + ":note.txt: encrypted: needs a password; left out\n");
    // An empty zip archive is no look-alike: silent, and no address (exit status 1).
    const Outcome empty = extract({file("empty.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'))});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, "");
}

// An input that takes more processor time than --max-cpu-time allows is given up with a
// message (exit status 2), keeping what was read before: here bzip2 streams of zeros, one
// after another, which cost seconds to expand from a few KiB.
TEST_F(Documents, TheTimeBudgetEndsAnInput) {
#ifdef _WIN32
    GTEST_SKIP() << "bzip2 writes the fixture on the build machine";
#endif
    QByteArray slow = run("bzip2", {"-c"}, "first@kept.example\n");
    const QByteArray zeros = run("bzip2", {"-c"}, QByteArray(16 << 20, '\0'));
    for (int i = 0; i < 128; ++i)
        slow += zeros;
    slow += run("bzip2", {"-c"}, "last@never.example\n");
    const QString path = file("slow.bz2", slow);
    const QString good = file("good.txt", "good@one.org");
    const Outcome r =
        extract({"--max-cpu-time=1", "--max-ratio=1000000000", "--max-member-size=100G", path, good});
    EXPECT_EQ(r.out, "first@kept.example\ngood@one.org\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err,
              ("ravelin-extract: " + path +
               ": given up after 1 s of processor time (--max-cpu-time, and 1 s more for each MiB of it); "
               "the text read before is kept, the rest is not read\n")
                  .toUtf8());
    EXPECT_EQ(extract({"--max-cpu-time=0", path}).exitCode, 2);
}

// What only begins like a compressed file or an archive is text; a compressed stream
// whose text begins with zeros (as a tar archive ends) is text too; an office document
// with an empty settings member is whole, and one whose text breaks off keeps the text
// before the break. Read from a file and from a stream alike.
TEST_F(Documents, WhatIsNotQuiteAnArchiveLosesNothing) {
    const QByteArray text = "said addr@false.start\n";
    const QByteArray odfType = "application/vnd.oasis.opendocument.text";
    const QByteArray content =
        R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:text>
<text:p>odt@body.org</text:p><text:p>second@para.org</text:p></office:text></office:body></office:document-content>)";
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray out;
        int exitCode;
        const char* err; // on standard error after the name, or nothing at all
    };
    const std::vector<Case> cases = {
        {"a.gz", "\x1f\x8b" + text, "addr@false.start\n", 0,
         ": not a compressed file or archive; read as text"},
        {"a.bz2", "BZh9" + text, "addr@false.start\n", 0, ": not a compressed file or archive; read as text"},
        {"a.zip", "PK\x03\x04" + text, "addr@false.start\n", 0, ": not a readable archive: "},
        {"zeros.gz", pack("raw", "gzip", {{"d", QByteArray(4096, '\0') + text}}), "addr@false.start\n", 0,
         nullptr},
        {"zeros.tar.xz", pack("raw", "xz", {{"d", QByteArray(100000, '\0') + text}}), "addr@false.start\n", 0,
         nullptr},
        {"settings.odt",
         pack("zip-stored", nullptr,
              {{"mimetype", odfType},
               {"content.xml", content},
               {"Configurations2/accelerator/current.xml", ""},
               {"settings.xml", "<office:document-settings"},
               {"styles.xml", ""}}),
         "odt@body.org\nsecond@para.org\n", 0, nullptr},
        {"cut.odt",
         pack("zip-stored", nullptr,
              {{"mimetype", odfType}, {"content.xml", content.left(content.indexOf("second"))}}),
         "odt@body.org\n", 2, ":content.xml: damaged XML: "},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name, c.bytes);
        for (const bool stream : {false, true}) {
            // libarchive writes fields between the member's name and the OpenDocument's
            // type, which office suites do not: without its name the fixture is a zip.
            if (stream && QByteArray(c.name).endsWith(".odt"))
                continue;
            const Outcome r = stream ? extract({"-"}, c.bytes) : extract({path});
            const QString shown = stream ? QStringLiteral("(standard input)") : path;
            EXPECT_EQ(r.out, c.out) << c.name << stream;
            EXPECT_EQ(r.exitCode, c.exitCode) << c.name << stream << r.err.toStdString();
            if (c.err) {
                EXPECT_TRUE(r.err.contains((shown + c.err).toUtf8())) << c.name << r.err.toStdString();
            } else {
                EXPECT_EQ(r.err, "") << c.name;
            }
        }
    }
}

// Nested archives that would expand without end. One past the limits inside a member
// gives up that member of the input whole, with one message; members that each stay
// within the limits give up the input once all it holds has expanded past its budget.
TEST_F(Documents, NestedArchivesAreBounded) {
    auto nest = [](const QByteArray& leafText, int levels) {
        QByteArray level = pack("zip", nullptr, {{"leaf", leafText}});
        for (int l = 0; l < levels; ++l) {
            Members members;
            for (int i = 0; i < 16; ++i)
                members.push_back({"l" + QByteArray::number(i) + ".zip", level});
            level = pack("zip", nullptr, members);
        }
        return level;
    };
    const QString bomb = file("bomb.zip", nest(QByteArray(16 << 20, 'q'), 2));
    const QString wide = file("wide.zip", nest(QByteArray(1 << 20, 'q'), 3));
    const QString good = file("good.txt", "good@one.org");
    const Outcome r = extract({bomb, wide, good});
    EXPECT_EQ(r.out, "good@one.org\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.startsWith(("ravelin-extract: " + bomb + ":l0.zip: left out whole: " + bomb +
                                  ":l0.zip:l0.zip:leaf: expands more than 100 times")
                                     .toUtf8()))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains((wide + ": given up: what it holds expands past ").toUtf8()))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 17) << r.err.toStdString();
}

// --include and --exclude choose the members of archives too, by their names and the
// names of their folders.
TEST_F(Documents, IncludeAndExcludeChooseMembers) {
    const QString tgz =
        file("t.tgz",
             pack("ustar", "gzip",
                  {{"docs/a.txt", "a@txt.org"},
                   {"docs/b.log", "b@log.org"},
                   {"skip/c.txt", "c@skip.org"},
                   {"in.zip", pack("zip", nullptr, {{"d.txt", "d@inner.org"}, {"e.csv", "e@csv.org"}})}}));
    EXPECT_EQ(extract({"--include=*.txt", "--include=*.zip", "--exclude=skip", tgz}).out,
              "a@txt.org\nd@inner.org\n");
    EXPECT_EQ(extract({"--exclude=*.zip", tgz}).out, "a@txt.org\nb@log.org\nc@skip.org\n");
}

#endif

TEST_F(Documents, RtfAndUtf16TextAreDecoded) {
    const QString rtf = file("a.rtf", "{\\rtf1\\ansi\\ansicpg1251 user\\'40exam{\\b ple}.com \\u1048?van "
                                      "wide\\u64?host.org}");
    // A surrogate pair, and a lone surrogate (U+FFFD in the text, three bytes of UTF-8).
    const QString text =
        QStringLiteral("Иван \U0001F600u16@wide.org") + QChar(0xDC00) + QStringLiteral(" two@wide.org");
    QByteArray le("\xff\xfe", 2);
    QByteArray be("\xfe\xff", 2);
    for (const QChar c : text) {
        le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    const QString lePath = file("le.txt", le);
    const Outcome r = extract({rtf, lePath, file("be.txt", be)});
    EXPECT_EQ(r.out,
              "user@example.com\nwide@host.org\nu16@wide.org\ntwo@wide.org\nu16@wide.org\ntwo@wide.org\n");
    EXPECT_EQ(r.exitCode, 0);
    // Offsets are the file's: the mark, two bytes a unit, four for the pair.
    EXPECT_EQ(extract({"--format=csv", lePath}).out, "address,file,offset,line\nu16@wide.org," +
                                                         lePath.toUtf8() + ",16,1\ntwo@wide.org," +
                                                         lePath.toUtf8() + ",44,1\n");
}

// UTF-16 and UTF-32 of either byte order, with a byte-order mark or without, as iconv and
// Python write them: each address found, at the offset of its own bytes in the file.
TEST_F(Documents, Utf16AndUtf32TextAreFoundAtTheirBytes) {
#ifdef _WIN32
    GTEST_SKIP() << "the files are written by iconv and Python, on the build machine";
#endif
    const QByteArray text = QStringLiteral("Пишите: anna.k@example.org\r\nи x@y.zz тоже, 3 шт.\n").toUtf8();
    const QByteArray ascii = "Write to anna.k@example.org\nand x@y.zz too\n";
    struct Case {
        const char* name;
        QStringList writer; // the text comes on standard input
        QByteArray input;
        QStringConverter::Encoding encoding; // of the addresses, to find their bytes
    };
    const auto python = [](const char* codec) {
        return QStringList{
            "python3", "-c",
            QStringLiteral("import sys; sys.stdout.buffer.write(sys.stdin.read().encode('%1'))")
                .arg(QLatin1String(codec))};
    };
    const std::vector<Case> cases = {
        {"iconv UTF-16LE", {"iconv", "-f", "UTF-8", "-t", "UTF-16LE"}, text, QStringConverter::Utf16LE},
        {"iconv UTF-16BE", {"iconv", "-f", "UTF-8", "-t", "UTF-16BE"}, text, QStringConverter::Utf16BE},
        {"iconv UTF-16", {"iconv", "-f", "UTF-8", "-t", "UTF-16"}, text, QStringConverter::Utf16LE},
        {"iconv UTF-32", {"iconv", "-f", "UTF-8", "-t", "UTF-32"}, text, QStringConverter::Utf32LE},
        {"iconv UTF-32LE", {"iconv", "-f", "UTF-8", "-t", "UTF-32LE"}, text, QStringConverter::Utf32LE},
        {"iconv UTF-32BE", {"iconv", "-f", "UTF-8", "-t", "UTF-32BE"}, text, QStringConverter::Utf32BE},
        {"iconv ASCII UTF-16LE",
         {"iconv", "-f", "UTF-8", "-t", "UTF-16LE"},
         ascii,
         QStringConverter::Utf16LE},
        {"iconv ASCII UTF-32BE",
         {"iconv", "-f", "UTF-8", "-t", "UTF-32BE"},
         ascii,
         QStringConverter::Utf32BE},
        {"python utf-16-be", python("utf-16-be"), ascii, QStringConverter::Utf16BE},
        {"python utf-32 (a mark)", python("utf-32"), text, QStringConverter::Utf32LE},
        {"python utf-8", python("utf-8"), text, QStringConverter::Utf8},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = run(c.writer.front(), c.writer.mid(1), c.input);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        const QString path = file(QString::fromLatin1(c.name).replace(' ', '_') + ".txt", bytes);
        const Outcome r = extract({"--format=csv", path});
        QByteArray expected = "address,file,offset,line\n";
        int line = 1;
        for (const char* address : {"anna.k@example.org", "x@y.zz"}) {
            const QByteArray encoded = QStringEncoder(c.encoding)(QString::fromLatin1(address));
            const qsizetype at = bytes.indexOf(encoded);
            ASSERT_GE(at, 0) << c.name;
            expected += QByteArray(address) + "," + path.toUtf8() + "," + QByteArray::number(at) + "," +
                        QByteArray::number(line++) + "\n";
        }
        EXPECT_EQ(r.out, expected) << c.name;
        EXPECT_EQ(r.exitCode, 0) << c.name << r.err.toStdString();
    }
}

// A binary file (zeros in its head, no signature the tool knows): its ASCII text as bytes
// and its UTF-16LE strings, at either alignment, each once, at the offset of its bytes. What
// `strings` finds in it, as 8-bit and as UTF-16LE text, is all found.
TEST_F(Documents, BinaryFilesGiveTheirAsciiAndUtf16Strings) {
#ifdef _WIN32
    GTEST_SKIP() << "the file is written by Python and checked with strings, on the build machine";
#endif
    const QByteArray blob = run("python3", {"-c", R"(
import random, struct, sys
random.seed(7)
w = lambda s: s.encode('utf-16-le')
parts = [b'MZ\x90\x00\x03\x00', struct.pack('<6I', 1, 2, 3, 4, 5, 6),
         w('CompanyName\x00Contact: wide.one@example.com\x00'), b'\x00\x01plain.ascii@example.net\x00',
         b'\x07' + w('odd.align@example.org') + b'\xff\xfe',
         bytes(random.randrange(256) for _ in range(5000)),
         b'ends.here@ascii.co' + w('m.wide@after.org')[1:],
         w('Кому: ru.addr@example.ru\r\n'), struct.pack('<H', 0x2020) * 3,
         b'\x00same@twice.org\x00\x01\x02' + w('same@twice.org'), b'\x00tail.ascii@example.biz']
sys.stdout.buffer.write(b''.join(parts))
)"});
    ASSERT_FALSE(blob.isEmpty());
    const QString path = file("blob.dll", blob);
    const Outcome r = extract({"--format=csv", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QList<QByteArray> rows = r.out.split('\n');
    rows.removeFirst();
    rows.removeAll(QByteArray());
    std::multiset<QByteArray> found;
    for (const QByteArray& row : rows) {
        const QList<QByteArray> f = row.split(',');
        ASSERT_EQ(f.size(), 4) << row.toStdString();
        found.insert(f[0]);
        // At its offset: the address's bytes, or its UTF-16LE.
        const qsizetype at = f[2].toLongLong();
        EXPECT_TRUE(blob.mid(at, f[0].size()) == f[0] ||
                    blob.mid(at, 2 * f[0].size()) == QStringEncoder(QStringConverter::Utf16LE)(QString(f[0])))
            << row.toStdString();
    }
    const std::multiset<QByteArray> expected = {
        "wide.one@example.com", "plain.ascii@example.net", "odd.align@example.org",
        "ends.here@ascii.co",   "o.wide@after.org",        "ru.addr@example.ru",
        "same@twice.org",       "same@twice.org",          "tail.ascii@example.biz"};
    EXPECT_EQ(found, expected);
    // Nothing lost that strings sees, as 8-bit or as UTF-16LE text.
    for (const char* encoding : {"S", "l"}) {
        for (const QByteArray& a : addressesIn(run("strings", {"-e", encoding, "-n", "5", path})))
            EXPECT_TRUE(found.count(a) > 0) << encoding << " " << a.toStdString();
    }
}

#ifdef RAVELIN_HAVE_GMIME

// Headers decoded (RFC 2047), every text part decoded and converted from its charset,
// attachments read as documents; an mbox is read message by message.
TEST_F(Documents, MailAndMailboxesAreDecoded) {
    const QByteArray mail =
        "From: =?UTF-8?B?0JjQstCw0L0=?= <ivan@mail.example>\r\n"
        "To: =?koi8-r?Q?=F0=C5=D4=D2?= <petr@mail.example>\r\n"
        "Subject: test\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
        "--b1\r\nContent-Type: text/plain; charset=windows-1251\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
        "=C8=E2=E0=ED: split ad=\r\ndress@qp.example\r\n"
        "--b1\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        QByteArray("<b>b64@html.example</b>").toBase64() +
        "\r\n--b1\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename=\"notes.txt\"\r\nContent-Transfer-Encoding: "
        "base64\r\n\r\n" +
        QByteArray("attached@file.example").toBase64() + "\r\n--b1--\r\n";
    const QString eml = file("m.eml", mail);
    Outcome r = extract({"-H", eml});
    EXPECT_EQ(r.out,
              (eml + ":ivan@mail.example\n" + eml + ":petr@mail.example\n" + eml + ":address@qp.example\n" +
               eml + ":b64@html.example\n" + eml + ":notes.txt:attached@file.example\n")
                  .toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QString mbox =
        file("box", "From a@b.c Mon Jan  1 00:00:00 2024\nFrom: one@box.example\n"
                    "Subject: 1\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nbody1@box.example\n\n"
                    "From b@c.d Mon Jan  1 00:00:00 2024\nFrom: two@box.example\nSubject: 2\n\n"
                    "body2@box.example\n");
    r = extract({mbox});
    EXPECT_EQ(r.out, "one@box.example\nbody1@box.example\ntwo@box.example\nbody2@box.example\n");

    // More attachments than wait for the mailbox's text to end, and one large enough to
    // be read as it is decoded rather than from memory: every address of every one.
    QByteArray many;
    for (int i = 0; i < 300; ++i)
        many += "From a@b.c Mon Jan  1 00:00:00 2024\nFrom: x@y.example\nSubject: s\nMIME-Version: 1.0\n"
                "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nbody" +
                QByteArray::number(i) +
                "@box.example\n--b\nContent-Type: application/octet-stream\n"
                "Content-Disposition: attachment; filename=\"a.txt\"\nContent-Transfer-Encoding: base64\n\n" +
                ("att" + QByteArray::number(i) + "@file.example").toBase64() + "\n--b--\n\n";
    r = extract({"-c", file("many.mbox", many)});
    EXPECT_EQ(r.out, "900\n") << r.err.toStdString();
    const QByteArray encoded = (QByteArray(17 << 20, ' ') + "deep@inside.example").toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + "\n";
    const QString big = file("big.eml", "From: x@y.example\nSubject: s\nMIME-Version: 1.0\n"
                                        "Content-Type: application/octet-stream\nContent-Transfer-Encoding: "
                                        "base64\nContent-Disposition: attachment; filename=\"big.bin\"\n\n" +
                                            lines);
    r = extract({"-H", big});
    EXPECT_EQ(r.out, (big + ":x@y.example\n" + big + ":big.bin:deep@inside.example\n").toUtf8())
        << r.err.toStdString();

    // Gzipped, the mailbox cannot be gone back in: kept as it is read, past what is kept
    // in memory, and the attachment of its second message still decoded from there.
    QByteArray first = "From a@b.c Mon Jan  1 00:00:00 2024\nFrom: one@box.example\nSubject: 1\n\n";
    for (qint64 i = 0; first.size() < (20 << 20); ++i)
        first += "line " + QByteArray::number(i * 7919 % 1000003) +
                 " of a long body\n"; // compresses as text does, within --max-ratio
    first += "late@body.example\n\n";
    const QByteArray second = many.left(many.indexOf("From a@b.c", 1));
    r = extract({"-c", file("box.gz", pack("raw", "gzip", {{"box", first + second}}))});
    EXPECT_EQ(r.out, "5\n") << r.err.toStdString();
}

#endif

#ifdef RAVELIN_HAVE_GMIME

// Mail the parser cannot make full sense of: everything is still read, and what was not
// understood is named without calling the file unreadable; a message cut short keeps all
// it held.
TEST_F(Documents, MailThatIsNotQuiteMimeIsReadWhole) {
    const QByteArray head = "From: from@head.example\nSubject: s\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n"
                            "MIME-Version: 1.0\n";
    // Deeper than mail programs go, its leaf encoded: decoded all the same.
    QByteArray deep = "Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\n" +
                      QByteArray("deep@bottom.example").toBase64() + "\n";
    for (int i = 0; i < 200; ++i)
        deep = "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\n\n--b" +
               QByteArray::number(i) + "\n" + deep + "--b" + QByteArray::number(i) + "--\n";
    struct Case {
        const char* name;
        QByteArray mail;
        QByteArray out;
        const char* note; // on standard error, or nothing
        int exitCode = 0;
    };
    const std::vector<Case> cases = {
        {"headless.eml", "Send submissions to\n\tlist@body.example\n\nhello\n", "list@body.example\n",
         "no mail headers; read as text"},
        {"twice.eml", head + "To: one@to.example\nTo: two@to.example\n\nbody@after.example\n",
         "from@head.example\none@to.example\ntwo@to.example\nbody@after.example\n", nullptr},
        {"sameboundary.eml",
         head + "Content-Type: multipart/mixed; boundary=\"X\"\n\n--X\n"
                "Content-Type: multipart/alternative; boundary=\"X\"\n\n--X\nContent-Type: text/plain\n\n"
                "inner@part.example\n--X--\n\n--X\nContent-Type: text/plain\n\nouter@part.example\n--X--\n",
         "from@head.example\ninner@part.example\nouter@part.example\n", nullptr},
        {"noparts.eml",
         head + "Content-Type: multipart/alternative; boundary=\"never\"\n\nonly@preamble.example\n",
         "from@head.example\nonly@preamble.example\n", "broken MIME: the message is cut short"},
        {"cut.eml",
         head +
             "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\n"
             "first@part.example\n--b\nContent-Type: text/plain\nContent-Transfer-Encoding: base64\n\n" +
             QByteArray("before@cut.example and more text to lose").toBase64().left(30),
         "from@head.example\nfirst@part.example\nbefore@cut.example\n",
         "broken MIME: the message is cut short"},
        {"params.eml",
         head + "Content-Type: message/external-body; access-type=\"mail-server\";\n"
                "\tserver=\"mailserv@params.example\"\n\nContent-Type: text/plain\n"
                "Content-ID: <id@inner.example>\n\nget file\n",
         "from@head.example\nmailserv@params.example\nid@inner.example\n", nullptr},
        {"deep.eml", head + deep, "from@head.example\ndeep@bottom.example\n", nullptr},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name, c.mail);
        const Outcome r = extract({path});
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        if (c.note)
            EXPECT_TRUE(r.err.contains((path + ": " + c.note).toUtf8())) << c.name << r.err.toStdString();
        else
            EXPECT_EQ(r.err, "") << c.name;
    }
}

#endif

// Text that folds or encodes its addresses, where the decoding meets what it cannot
// decode or what only looks encoded: the bytes as they stand still give every address
// they hold, and one found both ways is reported once. (text_written.py reads such files
// as their writers make them.)
TEST_F(Documents, DecodedTextLosesNothingOfTheBytes) {
    const QByteArray flatOdf =
        R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"><office:body><office:text>
<text:p>flat<text:span>@odf.example</text:span></text:p><text:p>second@para.org</text:p></office:text></office:body></office:document>)";
    const QByteArray message =
        "From: a@mail.example\nSubject: s\nDate: Mon, 1 Jan 2024 00:00:00 +0000\n\nbody@mail.example\n";
    const QByteArray longLine = QByteArray(3 << 20, 'x') + " c&#64;long.example d@long.example\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray out;
        int exitCode;
        const char* err; // on standard error after the name, or nothing at all
    };
    const std::vector<Case> cases = {
        // Not base64 after all: the value as it stands.
        {"bad64.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL;ENCODING=b:not*base64 x@y.example\r\nEND:VCARD\r\n",
         "x@y.example\n", 0, nullptr},
        // Decoded and as it stands alike: once.
        {"same.vcf",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:mail=20me at a@b.example=0D=0Aor "
         "c=40d.example\r\n"
         "END:VCARD\r\n",
         "a@b.example\nc@d.example\n", 0, nullptr},
        // A charset it does not know leaves the bytes as they are; the escapes still go.
        {"charset.vcf",
         "BEGIN:VCARD\r\nNOTE;CHARSET=x-unknown;ENCODING=QUOTED-PRINTABLE:\xff=FF "
         "e=40f.example\r\nEND:VCARD\r\n",
         "e@f.example\n", 0, nullptr},
        // 2.1 folds where there was a blank, and keeps it; 3.0 and 4.0 take the blank away.
        {"fold21.vcf", "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:write to\r\n a@fold.example\r\nEND:VCARD\r\n",
         "a@fold.example\n", 0, nullptr},
        {"fold30.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:long.name@exa\r\n mple.org\r\nEND:VCARD\r\n",
         "long.name@example.org\n", 0, nullptr},
        {"bad64.ldif",
         "version: 1\ndn: cn=x\nmail:: !!!a@b.example\ncn:: " + QByteArray("c@d.example").toBase64() + "\n",
         "a@b.example\nc@d.example\n", 0, nullptr},
        {"folded.ldif", "dn: cn=x\nmail: cut.at@the.fol\n d.example\n# comment e@f.exam\n ple\n",
         "cut.at@the.fold.example\ne@f.example\n", 0, nullptr},
        {"both.html", "<html><p>a@b.example &amp; c&#64;d.example, x&#46;a@b.example</p>\n",
         "a@b.example\nc@d.example\nx.a@b.example\n", 0, nullptr},
        {"escaped.htm", "<a href=\"mailto:%61%40b.example\">%61%40b.example</a>\n", "a@b.example\n", 0,
         nullptr},
        // A line too long to decode is read as it stands.
        {"long.html", "<!DOCTYPE html>\n" + longLine, "d@long.example\n", 0, nullptr},
        {"flat.fodt", flatOdf, "flat@odf.example\nsecond@para.org\n", 0, nullptr},
        {"cut.fodt", flatOdf.left(flatOdf.indexOf("second")), "flat@odf.example\n", 2, ": damaged XML: "},
        // A byte count past the end: the message as far as it goes.
        {"long.emlx", "99999\n" + message, "a@mail.example\nbody@mail.example\n", 0, nullptr},
        // Short of the message: the message as far as the count goes (and said to be cut),
        // what is left over read as the property list's text.
        {"short.emlx",
         QByteArray::number(message.size() - 19) + "\n" + message + "<plist>p@list.example</plist>\n",
         "a@mail.example\nbody@mail.example\np@list.example\n", 0, ": broken MIME: the message is cut short"},
    };
    for (const Case& c : cases) {
        const QString path = file(c.name, c.bytes);
        const Outcome r = extract({path});
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << r.err.toStdString();
        if (c.err)
            EXPECT_TRUE(r.err.contains((path + c.err).toUtf8())) << c.name << r.err.toStdString();
        else
            EXPECT_EQ(r.err, "") << c.name;
    }
}
