// ravelin-extract on every container libarchive reads besides zip and tar: archives and
// compressed files the real tools write at test time (7-Zip, gcab, bsdtar, genisoimage,
// compress, lz4, lzip, xz, Info-ZIP's zip), and libarchive's own test archives (RAR,
// RAR 5, LHA, CAB, self-extracting) from its Debian source package. Each is compared with
// the program that reads it back (bsdtar or 7-Zip): what they find is found.
#include "CliTestSupport.h"
#include "SampleFiles.h"

#include <QDir>
#include <QElapsedTimer>

#include <set>
#include <utility>
#include <vector>

namespace {

using ravelin::test::extract;
using ravelin::test::Outcome;
using Containers = ravelin::test::ExtractTest;

// One program run in `where`, its standard output into `into` when set; an empty result
// and a failure when it cannot be run or fails.
struct Step {
    Step(QString p, QStringList a, QString i = {})
        : program(std::move(p)), args(std::move(a)), into(std::move(i)) {}
    QString program;
    QStringList args;
    QString into; // a file for its standard output, relative to `where`
};

bool runIn(const QString& where, const Step& step) {
    QProcess p;
    p.setWorkingDirectory(where);
    if (!step.into.isEmpty())
        p.setStandardOutputFile(QDir(where).filePath(step.into));
    p.start(step.program, step.args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << step.program.toStdString() << " is needed (scripts/install-deps)";
        return false;
    }
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << step.program.toStdString() << " " << step.args.join(' ').toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

QByteArray output(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        ADD_FAILURE() << program.toStdString() << " is needed (scripts/install-deps)";
        return {};
    }
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    return p.readAllStandardOutput();
}

std::set<QByteArray> lines(const QByteArray& text) {
    std::set<QByteArray> out;
    for (const QByteArray& line : text.split('\n'))
        if (!line.isEmpty())
            out.insert(line);
    return out;
}

// The addresses the tool finds in text another program wrote.
std::set<QByteArray> addressesIn(const QByteArray& text) {
    return lines(extract({"-"}, text).out);
}

// The regular files an archive holds, as bsdtar lists them.
std::set<QByteArray> membersOf(const QString& path) {
    std::set<QByteArray> out;
    for (const QByteArray& line : output("bsdtar", {"-tvf", path}).split('\n'))
        if (line.startsWith('-'))
            out.insert(line.mid(line.lastIndexOf(' ') + 1));
    return out;
}

const QByteArray kNote = "Mail x@y.zz or First.Last@mail.example.org.\n";
const std::set<QByteArray> kAll = {"x@y.zz", "First.Last@mail.example.org", "deep@inner.example.org"};
const std::set<QByteArray> kNoteOnly = {"x@y.zz", "First.Last@mail.example.org"};

// A program's start, as self-extracting archives have one before the archive.
QByteArray stub() {
    QByteArray bytes = "MZ";
    unsigned x = 7;
    while (bytes.size() < 200000) {
        x = x * 1103515245u + 12345u;
        bytes += char(x >> 16);
    }
    return bytes;
}

} // namespace

#ifdef RAVELIN_HAVE_LIBARCHIVE

// Every container, its members read as documents (a .gz inside one is expanded): the
// addresses of its text, and all that the program reading it back finds.
TEST_F(Containers, EveryContainerLibarchiveReads) {
#ifdef _WIN32
    GTEST_SKIP() << "the archives are written by programs of the build machine";
#endif
    const QString src = dir.filePath("src");
    file("src/note.txt", kNote);
    const QString gz = file("inner.txt", "deep@inner.example.org\n");
    ASSERT_TRUE(runIn(dir.path(), {"gzip", {"-c", "inner.txt"}, "src/inner.txt.gz"}));
    ASSERT_TRUE(runIn(src, {"bsdtar", {"-cf", "../c.tar", "note.txt", "inner.txt.gz"}}));
    file("second.txt", "second@frame.example.org\n");
    const QStringList both = {"note.txt", "inner.txt.gz"};
    struct Case {
        QString name;
        std::vector<Step> steps; // run in src
        std::set<QByteArray> expected;
        QStringList reader; // reads it back to standard output; the path follows
    };
    auto sevenZip = [&](const QString& name, const QStringList& options) {
        return Case{name,
                    {{"7zz", QStringList{"a", "-bd", "../" + name} + options + both}},
                    kAll,
                    {"7zz", "x", "-so"}};
    };
    auto bsdtar = [&](const QString& name, const QString& format) {
        return Case{name,
                    {{"bsdtar", QStringList{"-cf", "../" + name, "--format", format} + both}},
                    kAll,
                    {"bsdtar", "-xOf"}};
    };
    auto filter = [&](const QString& name, const QString& program, const QStringList& args) {
        return Case{
            name, {{program, args + QStringList{"../c.tar"}, "../" + name}}, kAll, {"bsdtar", "-xOf"}};
    };
    const std::vector<Case> cases = {
        sevenZip("lzma2.7z", {"-m0=LZMA2"}),
        sevenZip("lzma.7z", {"-m0=LZMA"}),
        sevenZip("ppmd.7z", {"-m0=PPMd"}),
        sevenZip("bzip2.7z", {"-m0=BZip2"}),
        sevenZip("deflate.7z", {"-m0=Deflate"}),
        sevenZip("solid.7z", {"-m0=LZMA2", "-ms=on"}),
        sevenZip("notsolid.7z", {"-m0=LZMA", "-ms=off"}),
        {"c.cab", {{"gcab", QStringList{"-c", "-z", "../c.cab"} + both}}, kAll, {"bsdtar", "-xOf"}},
        {"stored.cab", {{"gcab", QStringList{"-c", "../stored.cab"} + both}}, kAll, {"bsdtar", "-xOf"}},
        bsdtar("c.xar", "xar"),
        bsdtar("c.iso", "iso9660"),
        bsdtar("odc.cpio", "cpio"),
        bsdtar("newc.cpio", "newc"),
        bsdtar("c.a", "ar"),
        bsdtar("c.warc", "warc"),
        {"joliet.iso",
         {{"genisoimage", {"-quiet", "-J", "-R", "-o", "../joliet.iso", "."}}},
         kAll,
         {"bsdtar", "-xOf"}},
        filter("c.tar.Z", "compress", {"-c"}),
        filter("c.tar.lz4", "lz4", {"-q", "-c"}),
        filter("c.tar.lz", "lzip", {"-c"}),
        filter("c.tar.lzma", "xz", {"--format=lzma", "-c"}),
        {"note.Z", {{"compress", {"-c", "note.txt"}, "../note.Z"}}, kNoteOnly, {"compress", "-dc"}},
        {"note.lzma",
         {{"xz", {"--format=lzma", "-c", "note.txt"}, "../note.lzma"}},
         kNoteOnly,
         {"xz", "-dc"}},
        // Every frame of an lz4 stream, and of a lzip one.
        {"frames.lz4",
         {{"lz4", {"-q", "-c", "note.txt"}, "../frames.lz4"},
          {"sh", {"-c", "lz4 -q -c ../second.txt >> ../frames.lz4"}}},
         {"x@y.zz", "First.Last@mail.example.org", "second@frame.example.org"},
         {"lz4", "-dc"}},
        {"members.lz",
         {{"lzip", {"-c", "note.txt"}, "../members.lz"},
          {"sh", {"-c", "lzip -c ../second.txt >> ../members.lz"}}},
         {"x@y.zz", "First.Last@mail.example.org", "second@frame.example.org"},
         {"lzip", "-dc"}},
        // Self-extracting: an archive after a program.
        {"zip-sfx.exe",
         {{"zip", QStringList{"-q", "../plain.zip"} + both},
          {"sh", {"-c", "cat ../stub.bin ../plain.zip > ../zip-sfx.exe && zip -q -A ../zip-sfx.exe"}}},
         kAll,
         {"bsdtar", "-xOf"}},
        {"7z-sfx.exe",
         {{"7zz", QStringList{"a", "-bd", "../sfx.7z"} + both},
          {"sh", {"-c", "cat ../stub.bin ../sfx.7z > ../7z-sfx.exe"}}},
         kAll,
         {"bsdtar", "-xOf"}},
    };
    file("stub.bin", stub());
    for (const Case& c : cases) {
        const std::string what = c.name.toStdString();
        bool made = true;
        for (const Step& step : c.steps)
            made = made && runIn(src, step);
        if (!made)
            continue;
        const QString path = dir.filePath(c.name);
        const Outcome r = extract({path});
        EXPECT_EQ(r.exitCode, 0) << what << ": " << r.err.toStdString();
        EXPECT_EQ(r.err, "") << what;
        const std::set<QByteArray> found = lines(r.out);
        EXPECT_EQ(found, c.expected) << what;
        // What the program reading it back writes holds nothing the tool missed.
        for (const QByteArray& address :
             addressesIn(output(c.reader.first(), c.reader.mid(1) + QStringList{path})))
            EXPECT_TRUE(found.count(address)) << what << ": " << address.toStdString();
    }
}

// A WARC file as a crawler writes it: an HTTP response whose body was sent gzip-encoded,
// for a URI that ends in "/" (which libarchive's own reader leaves out), alone and as a
// .warc.gz of a gzip member per record.
TEST_F(Containers, WarcRecordsGiveTheirHttpBodies) {
#ifdef _WIN32
    GTEST_SKIP() << "the bodies are compressed by gzip, on the build machine";
#endif
    file("body.html", "<html>write to web@gzip.example.org</html>\n");
    ASSERT_TRUE(runIn(dir.path(), {"gzip", {"-c", "body.html"}, "body.gz"}));
    QFile gz(dir.filePath("body.gz"));
    ASSERT_TRUE(gz.open(QIODevice::ReadOnly));
    const QByteArray body = gz.readAll();
    const QByteArray http = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n"
                            "X-Contact: hdr@head.example.org\r\nContent-Length: " +
                            QByteArray::number(body.size()) + "\r\n\r\n" + body;
    auto record = [](const QByteArray& type, const QByteArray& uri, const QByteArray& block) {
        return "WARC/1.0\r\nWARC-Type: " + type + "\r\nWARC-Target-URI: " + uri +
               "\r\nWARC-Date: 2024-01-01T00:00:00Z\r\nWARC-Record-ID: <urn:uuid:1>\r\n"
               "Content-Type: application/http; msgtype=response\r\nContent-Length: " +
               QByteArray::number(block.size()) + "\r\n\r\n" + block + "\r\n\r\n";
    };
    const QByteArray info = record("warcinfo", "", "operator: crawl@operator.example.org\r\n");
    const QByteArray page = record("response", "http://example.org/", http);
    const QString warc = file("crawl.warc", info + page);
    const Outcome r = extract({"-H", warc});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray uri = (warc + ":http://example.org/:").toUtf8();
    EXPECT_EQ(r.out, (warc + ":<urn:uuid:1>:crawl@operator.example.org\n").toUtf8() + uri +
                         "hdr@head.example.org\n" + uri + "web@gzip.example.org\n");
    ASSERT_TRUE(runIn(dir.path(), {"sh",
                                   {"-c", "head -c " + QString::number(info.size()) +
                                              " crawl.warc | gzip -c > crawl.warc.gz && tail -c +" +
                                              QString::number(info.size() + 1) +
                                              " crawl.warc | gzip -c >> crawl.warc.gz"}}));
    const Outcome zipped = extract({dir.filePath("crawl.warc.gz")});
    EXPECT_EQ(zipped.out, "crawl@operator.example.org\nhdr@head.example.org\nweb@gzip.example.org\n");
    EXPECT_EQ(zipped.exitCode, 0) << zipped.err.toStdString();
}

// A container that cannot be read says why, in the tool's words, with exit status 2:
// encrypted, a compression method libarchive lacks, a volume without its others.
TEST_F(Containers, UnreadableContainersSayWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "the archives are written by programs of the build machine";
#endif
    const QString src = dir.filePath("src");
    file("src/note.txt", kNote);
    file("src/many.txt", ravelin::test::ManyAddresses());
    struct Case {
        QString name;
        std::vector<Step> steps; // run in src
        QByteArray said;
    };
    const QByteArray locked = "encrypted: needs a password";
    const std::vector<Case> cases = {
        {"enc.7z", {{"7zz", {"a", "-bd", "-pSecret", "../enc.7z", "note.txt"}}}, locked},
        {"names.7z", {{"7zz", {"a", "-bd", "-pSecret", "-mhe=on", "../names.7z", "note.txt"}}}, locked},
        {"enc.zip", {{"zip", {"-q", "-P", "Secret", "../enc.zip", "note.txt"}}}, locked},
        {"aes.zip",
         {{"7zz", {"a", "-bd", "-tzip", "-pSecret", "-mem=AES256", "../aes.zip", "note.txt"}}},
         locked},
        {"d64.zip",
         {{"7zz", {"a", "-bd", "-tzip", "-mm=Deflate64", "../d64.zip", "many.txt"}}},
         "unsupported compression method Deflate64"},
        {"d64.7z",
         {{"7zz", {"a", "-bd", "-m0=Deflate64", "../d64.7z", "many.txt"}}},
         "unsupported compression method Deflate64"},
        // The first of 7-Zip's volumes, and a later one, each without the others.
        {"alone.7z.001",
         {{"7zz", {"a", "-bd", "-mx=0", "-v20k", "../alone.7z", "many.txt"}},
          {"sh", {"-c", "rm ../alone.7z.002"}}},
         "needs its other volumes"},
        {"alone.7z.003", {{"sh", {"-c", "rm ../alone.7z.001"}}}, "needs its other volumes"},
        // Info-ZIP's last volume (the .zip) and a first one, each without the others.
        {"split.zip",
         {{"zip", {"-q", "-s", "64k", "../split.zip", "many.txt"}}, {"sh", {"-c", "rm ../split.z01"}}},
         "needs its other volumes"},
        {"split.z02", {{"sh", {"-c", "rm ../split.zip"}}}, "needs its other volumes"},
    };
    for (const Case& c : cases) {
        const std::string what = c.name.toStdString();
        bool made = true;
        for (const Step& step : c.steps)
            made = made && runIn(src, step);
        if (!made)
            continue;
        const Outcome r = extract({dir.filePath(c.name)});
        EXPECT_EQ(r.exitCode, 2) << what << ": " << r.err.toStdString();
        EXPECT_EQ(r.out, "") << what;
        EXPECT_TRUE(r.err.contains(c.said)) << what << ": " << r.err.toStdString();
        // The tool's words alone: one line, naming the file.
        EXPECT_EQ(r.err.count('\n'), 1) << what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("ravelin-extract: " + dir.filePath(c.name).toUtf8()))
            << r.err.toStdString();
    }
}

// Volumes given together, or found beside each other in a folder, are one archive: the
// first is read with the others behind it, the others are not read again as bytes.
TEST_F(Containers, SplitVolumesAreReadAsOneArchive) {
#ifdef _WIN32
    GTEST_SKIP() << "the archives are written by programs of the build machine";
#endif
    const QString src = dir.filePath("src");
    file("src/many.txt", ravelin::test::ManyAddresses());
    const QString sevenDir = dir.filePath("seven"), zipDir = dir.filePath("zip");
    QDir().mkpath(sevenDir);
    QDir().mkpath(zipDir);
    ASSERT_TRUE(runIn(src, {"7zz", {"a", "-bd", "-mx=0", "-v200k", "../seven/v.7z", "many.txt"}}));
    ASSERT_TRUE(runIn(src, {"zip", {"-q", "-s", "64k", "../zip/v.zip", "many.txt"}}));
    const std::set<QByteArray> all = addressesIn(ravelin::test::ManyAddresses());
    ASSERT_EQ(all.size(), 20000u);
    const QStringList sevens = QDir(sevenDir).entryList(QDir::Files, QDir::Name);
    const QStringList zips = QDir(zipDir).entryList(QDir::Files, QDir::Name);
    ASSERT_GT(sevens.size(), 2);
    ASSERT_GT(zips.size(), 2);
    // Named one by one on the command line, and as a folder.
    QStringList named;
    for (const QString& f : sevens)
        named << QDir(sevenDir).filePath(f);
    for (const QString& f : zips)
        named << QDir(zipDir).filePath(f);
    for (const QStringList& args : {named, QStringList{"-r", sevenDir, zipDir}}) {
        const Outcome r = extract(QStringList{"--count-per-file"} + args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, (QDir(sevenDir).filePath("v.7z.001") + ":many.txt:20000\n" +
                          QDir(zipDir).filePath("v.zip") + ":many.txt:20000\n")
                             .toUtf8());
    }
    EXPECT_EQ(lines(extract({QDir(sevenDir).filePath("v.7z.001")}).out), all);
    EXPECT_EQ(lines(extract({QDir(zipDir).filePath("v.zip")}).out), all);
    // As 7-Zip reads them back.
    EXPECT_EQ(addressesIn(output("7zz", {"x", "-so", QDir(sevenDir).filePath("v.7z.001")})), all);
}

// libarchive's own test archives: every member bsdtar lists is read, every address it
// writes is found, and the encrypted ones say so.
TEST_F(Containers, LibarchiveTestArchives) {
#ifdef _WIN32
    GTEST_SKIP() << "the samples are compared with bsdtar, on the build machine";
#endif
    const QString samples = ravelin::test::SampleFiles();
    if (samples.isEmpty())
        return;
    const QDir lib(samples + "/libarchive");
    struct Case {
        QString name;
        QByteArray said; // the message when it cannot be read; empty: none
    };
    const std::vector<Case> cases = {
        {"test_read_format_rar.rar", {}},
        {"test_read_format_rar5_multiple_files.rar", {}},
        {"test_read_format_rar5_multiple_files_solid.rar", {}},
        {"test_read_format_rar5_compressed.rar", {}},
        {"test_read_format_rar5_stored.rar", {}},
        {"test_read_format_rar_sfx.exe", {}},
        {"test_read_format_rar5_sfx.exe", {}},
        {"test_read_format_7zip_ppmd.7z", {}},
        {"test_read_format_cab_1.cab", {}},
        {"test_read_format_cab_2.cab", {}},
        {"test_read_format_lha_lh6.lzh", {}},
        {"test_read_format_lha_lh7.lzh", {}},
        {"test_read_format_warc.warc", {}},
        {"test_read_format_rar_encryption_data.rar", "encrypted: needs a password"},
        {"test_read_format_rar_encryption_header.rar", "encrypted: needs a password"},
        {"test_read_format_rar_encryption_partially.rar", "encrypted: needs a password"},
        {"test_read_format_7zip_encryption.7z", "encrypted: needs a password"},
        {"test_read_format_7zip_encryption_header.7z", "encrypted: needs a password"},
    };
    for (const Case& c : cases) {
        const QString path = lib.filePath(c.name);
        const std::string what = c.name.toStdString();
        ASSERT_TRUE(QFile::exists(path)) << what;
        const Outcome r = extract({"--count-per-file", path});
        const Outcome addresses = extract({path});
        if (c.said.isEmpty()) {
            EXPECT_LE(r.exitCode, 1) << what << ": " << r.err.toStdString();
            EXPECT_EQ(r.err, "") << what;
            // Every member bsdtar lists, by its name.
            std::set<QByteArray> members;
            for (const QByteArray& line : lines(r.out))
                members.insert(
                    line.mid(path.toUtf8().size() + 1, line.lastIndexOf(':') - path.toUtf8().size() - 1));
            for (const QByteArray& member : membersOf(path))
                EXPECT_TRUE(members.count(member)) << what << ": " << member.toStdString();
            for (const QByteArray& address : addressesIn(output("bsdtar", {"-xOf", path})))
                EXPECT_TRUE(lines(addresses.out).count(address)) << what << ": " << address.toStdString();
        } else {
            EXPECT_EQ(r.exitCode, 2) << what;
            EXPECT_TRUE(r.err.contains(c.said)) << what << ": " << r.err.toStdString();
        }
    }
    // A RAR archive of many compressed blocks, whole (it expands 1000 times).
    const QString lzss = lib.filePath("test_read_format_rar_multi_lzss_blocks.rar");
    EXPECT_EQ(lines(extract({"--max-ratio=10000", lzss}).out), addressesIn(output("bsdtar", {"-xOf", lzss})));
}

// An archive libarchive spins on ends within the input's processor time, named, exit
// status 2: one of libarchive's own RAR 5 test files, alone and inside another archive.
TEST_F(Containers, AnArchiveLibarchiveSpinsOnEndsInTime) {
    const QString samples = ravelin::test::SampleFiles();
    if (samples.isEmpty())
        return;
    const QString spin = samples + "/libarchive/test_read_format_rar5_bad_window_sz_in_mltarc_file.rar";
    ASSERT_TRUE(QFile::exists(spin));
    QStringList paths{spin};
#ifndef _WIN32
    // (Compressed, it is read from a stream that cannot go back; gzip is the build machine's.)
    ASSERT_TRUE(runIn(dir.path(), {"gzip", {"-c", spin}, "spin.rar.gz"}));
    paths << dir.filePath("spin.rar.gz");
#endif
    for (const QString& path : paths) {
        QElapsedTimer timer;
        timer.start();
        const Outcome r = extract({"--max-cpu-time=2", path});
        EXPECT_LT(timer.elapsed(), 30000) << path.toStdString();
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("ravelin-extract: " + path.toUtf8())) << r.err.toStdString();
    }
}

namespace {

// A newc cpio archive of one file, written here: cpio keeps a name as bytes, in no
// charset of its own.
QByteArray NewcCpio(const QByteArray& name, const QByteArray& data) {
    QByteArray out;
    auto member = [&out](const QByteArray& n, const QByteArray& d, unsigned mode) {
        // inode, mode, uid, gid, links, mtime, size, four device numbers, name size, check
        const unsigned fields[] = {
            1, mode, 0, 0, 1, 0, unsigned(d.size()), 0, 0, 0, 0, unsigned(n.size() + 1), 0};
        out += "070701";
        for (unsigned f : fields)
            out += QByteArray::number(f, 16).rightJustified(8, '0');
        out += n + '\0';
        while (out.size() % 4)
            out += '\0';
        out += d;
        while (out.size() % 4)
            out += '\0';
    };
    member(name, data, 0100644);
    member("TRAILER!!!", {}, 0);
    return out;
}

} // namespace

// A member name kept as bytes is printed as those bytes (UTF-8, as archives are written
// today), on Windows too, where libarchive in the "C" locale gives it back widened a byte
// to a character.
TEST_F(Containers, NamesKeptAsBytesArePrintedAsThoseBytes) {
    const QByteArray name = "папка/адреса в архиве.txt";
    const QString path = file("names.cpio", NewcCpio(name, kNote));
    const Outcome r = extract({"-H", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(":" + name + ":x@y.zz\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(":" + name + ":First.Last@mail.example.org\n")) << r.out.toStdString();
}

#endif
