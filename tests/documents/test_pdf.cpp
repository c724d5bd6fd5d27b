// ravelin-extract on PDF documents: files that other PDF writers made (pdfTeX, Apache
// FOP, LibreOffice and others, fetched from Debian's archive by fetch-samples), compared
// with poppler's own pdftotext, and files made here with Qt's PDF writer.
#include "CliTestSupport.h"
#include "SampleFiles.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <functional>
#include <set>

namespace {

using ravelin::test::extract;
using ravelin::test::Outcome;
using Pdf = ravelin::test::ExtractTest;
using Addresses = std::set<QByteArray>;

Addresses addressSet(const QByteArray& lines) {
    Addresses set;
    for (const QByteArray& line : lines.split('\n'))
        if (!line.isEmpty())
            set.insert(line.toLower());
    return set;
}

// The addresses in pdftotext's text of the file, found by the tool's own matcher.
Addresses throughPdftotext(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-q"), path, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
    return addressSet(extract({"-u", "-"}, p.readAllStandardOutput()).out);
}

QByteArray writePdf(const std::function<void(QPdfWriter&)>& draw) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("creator@info.example"));
        draw(writer);
    }
    return bytes;
}

// One line drawn as two runs of text in two fonts, so that the address on it is split
// between them; a link whose text is not its target; a title and XMP metadata.
QByteArray qtPdf() {
    return writePdf([](QPdfWriter& writer) {
        writer.setTitle(QStringLiteral("Title title@info.example"));
        writer.setDocumentXmpMetadata(
            "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:rights>xmp@meta.example"
            "</dc:rights></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
        QTextDocument document;
        document.setHtml("<p>Write to <a href=\"mailto:link@only.example\">our office</a>.</p>"
                         "<p>Second paragraph: plain@page.example</p>");
        QPainter painter(&writer);
        QFont plain(QStringLiteral("DejaVu Sans"), 12);
        QFont bold = plain;
        bold.setBold(true);
        const QString first = QStringLiteral("Mail split.us");
        painter.setFont(plain);
        painter.drawText(QPointF(200, 400), first);
        painter.setFont(bold);
        painter.drawText(QPointF(200 + QFontMetricsF(plain, &writer).horizontalAdvance(first), 400),
                         QStringLiteral("er@runs.example now"));
        painter.translate(0, 1000);
        document.drawContents(&painter);
        writer.newPage();
        painter.resetTransform();
        painter.setFont(plain);
        painter.drawText(QPointF(200, 400), QStringLiteral("page.two@second.example"));
    });
}

// A PDF put together from its objects, the first the catalogue and `info` the number of
// the document information, for what Qt's writer never writes.
QByteArray assemblePdf(const QList<QByteArray>& objects, int info) {
    QByteArray pdf = "%PDF-1.7\n";
    QByteArray table = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < objects.size(); ++i) {
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const QByteArray start = QByteArray::number(pdf.size());
    return pdf + table + "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}

// A PDF hex string of UTF-16 code units, each in the byte order asked for.
QByteArray utf16Hex(const QString& units, bool bigEndian) {
    QByteArray bytes;
    for (const QChar unit : units) {
        const auto high = static_cast<char>(unit.unicode() >> 8);
        const auto low = static_cast<char>(unit.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return "<" + bytes.toHex() + ">";
}

// A document of `pages` (each its content stream, with Helvetica as /F1 and object 6 as the
// form /X0) whose page tree says it has `count` pages; `extra` objects are numbered from 6.
QByteArray textPdf(const QByteArray& count, const QList<QByteArray>& pages,
                   const QList<QByteArray>& extra = {}) {
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "", "<< /Producer (test) >>",
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", "<< >>"};
    QByteArray kids;
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(objects.size() + extra.size() + 1 + i * 2) + " 0 R ";
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + count + " >>";
    objects += extra;
    for (const QByteArray& content : pages) {
        objects += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> "
                   "/XObject << /X0 6 0 R >> >> /Contents " +
                   QByteArray::number(objects.size() + 2) + " 0 R >>";
        objects +=
            "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    }
    return assemblePdf(objects, 3);
}

QByteArray showText(const QByteArray& text) {
    return "BT /F1 12 Tf 72 700 Td (" + text + ") Tj ET\n";
}

// A form whose content is `size` blanks between two runs of text, compressed: a few KiB
// that expand to many MiB.
QByteArray blankForm(const QByteArray& before, qsizetype size, const QByteArray& after) {
    const QByteArray zlib = qCompress(before + QByteArray(size, ' ') + after, 9).mid(4);
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
           "/Length " +
           QByteArray::number(zlib.size()) + " /Filter /FlateDecode >>\nstream\n" + zlib + "\nendstream";
}

} // namespace

// Every address that pdftotext's text holds is found, in files of several writers.
TEST_F(Pdf, NothingPdftotextFindsIsLost) {
#ifdef _WIN32
    // pdftotext runs on the build machine only; there the Windows tool's output on these
    // files is compared with the Linux one's (scripts/windows-extract-compare).
    GTEST_SKIP() << "pdftotext is not a Windows program";
#endif
    const QString samples = ravelin::test::SampleFiles();
    ASSERT_FALSE(samples.isEmpty());
    QStringList files;
    for (const char* name :
         {"manual.pdf", "libtasn1.pdf", "valgrind_manual.pdf", "GeoBase_NHNC1_Data_Model_UML_EN.pdf"})
        files << samples + "/pdf/" + name;
    files << file("qt.pdf", qtPdf());
    std::size_t total = 0;
    for (const QString& path : files) {
        const Addresses expected = throughPdftotext(path);
        total += expected.size();
        const Outcome r = extract({"-u", path});
        const Addresses found = addressSet(r.out);
        for (const QByteArray& a : expected)
            EXPECT_TRUE(found.count(a)) << a.toStdString() << " in " << path.toStdString();
        EXPECT_EQ(r.exitCode, expected.empty() && found.empty() ? 1 : 0) << path.toStdString();
        EXPECT_EQ(r.err, "") << path.toStdString();
    }
    EXPECT_GE(total, 8u); // the files do hold addresses for the comparison to bite on
}

// What the pages do not show is read too: link targets, the document information and
// the XMP metadata; runs of one line are joined, and every page is read.
TEST_F(Pdf, LinksMetadataAndSplitRunsAreRead) {
    const QString path = file("qt.pdf", qtPdf());
    const Outcome r = extract({"-u", path});
    EXPECT_EQ(addressSet(r.out),
              (Addresses{"split.user@runs.example", "plain@page.example", "link@only.example",
                         "page.two@second.example", "title@info.example", "creator@info.example",
                         "xmp@meta.example"}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// A document that needs a password, one whose structure is damaged and one that is not a
// PDF past its first line are each named with the reason (exit status 2); the text that
// could be had is read, and so are the other files.
TEST_F(Pdf, LockedAndDamagedDocumentsAreNamed) {
    const QString samples = ravelin::test::SampleFiles();
    ASSERT_FALSE(samples.isEmpty());
    const QString good = file("good.txt", "good@one.org");
    QByteArray cut = writePdf([](QPdfWriter& writer) {
        QPainter painter(&writer);
        painter.drawText(QPointF(200, 400), QStringLiteral("before@the-cut.example"));
    });
    cut.chop(cut.size() - cut.lastIndexOf("xref"));
    cut.replace("/Length", "/Lenght"); // streams end where their "endstream" says
    struct Case {
        QString path;
        QByteArray out;
        QByteArray reason;
    };
    const std::vector<Case> cases = {
        {samples + "/pdf/libreoffice-writer-password.pdf", "",
         ": the PDF document needs a password to be opened"},
        {file("cut.pdf", cut), "before@the-cut.example\ncreator@info.example\n",
         ": damaged PDF document, read as far as it could be rebuilt"},
        {file("fake.pdf", "%PDF-1.4\nnot a document, but fake@bytes.example\n"), "fake@bytes.example\n",
         ": not a readable PDF document ("},
    };
    for (const Case& c : cases) {
        const Outcome r = extract({c.path, good});
        EXPECT_EQ(r.exitCode, 2) << c.path.toStdString();
        EXPECT_EQ(r.out, c.out + "good@one.org\n") << c.path.toStdString();
        EXPECT_TRUE(r.err.contains((c.path.toUtf8() + c.reason))) << r.err.toStdString();
    }
}

// Notes, and document information in each encoding of PDF text strings: PDFDocEncoding,
// UTF-16 big-endian (here with a lone surrogate, which costs one character, not the
// string) and little-endian; the link annotation's own contents are no note.
TEST_F(Pdf, NotesAndInformationInEveryEncodingAreRead) {
    const QChar mark(0xFEFF);
    const QByteArray info = "<< /Author (Ren\\351 \\200author@docenc.example) /Subject " +
                            utf16Hex(QString(mark) + QChar(0xD800) + "subject@utf16.example", true) +
                            " /Keywords " + utf16Hex(mark + QString("keywords@utf16le.example"), false) +
                            " >>";
    const QByteArray pdf = assemblePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R] >>", info,
         "<< /Type /Annot /Subtype /Text /Rect [10 10 30 30] /Contents (note@annot.example) >>",
         "<< /Type /Annot /Subtype /Link /Rect [40 40 60 60] /Contents (link.text@annot.example) >>"},
        4);
    const Outcome r = extract({"-u", file("notes.pdf", pdf)});
    EXPECT_EQ(addressSet(r.out), (Addresses{"note@annot.example", "author@docenc.example",
                                            "subject@utf16.example", "keywords@utf16le.example"}));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

// A page count that lies (past the objects the file holds, none, not a number, too few)
// costs no page: the pages are those the page tree holds. The lie is named in the tool's
// words (exit status 2). mutool reads the first document (the others it reads by their
// count): the same addresses.
TEST_F(Pdf, PagesAreFoundThroughTheTreeWhenTheCountLies) {
    const QList<QByteArray> pages = {showText("first@page.example"), showText("second@page.example")};
    const Addresses both = {"first@page.example", "second@page.example"};
    for (const QByteArray count : {"2147483647", "0", "(two)", "1"}) {
        const QString path = file("count.pdf", textPdf(count, pages));
        const Outcome r = extract({"-u", path});
        EXPECT_EQ(addressSet(r.out), both) << count.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 2) << count.toStdString();
        // trimmed: on Windows the line ends in CR LF.
        EXPECT_EQ(
            r.err.trimmed(),
            "ravelin-extract: " + path.toUtf8() +
                ": damaged PDF document: its page count is wrong; the 2 pages of its page tree were read")
            << count.toStdString();
#ifndef _WIN32
        if (count == "2147483647") {
            QProcess mutool;
            mutool.start(QStringLiteral("mutool"), {"draw", "-q", "-F", "txt", "-o", "-", path});
            ASSERT_TRUE(mutool.waitForFinished(60000)) << "mutool (mupdf-tools) is needed";
            EXPECT_EQ(addressSet(extract({"-u", "-"}, mutool.readAllStandardOutput()).out), both);
        }
#endif
    }
}

// A content stream that expands past the limits is left out, and named; the rest of the
// document is read. Raised limits let it through.
TEST_F(Pdf, StreamsAreBoundedLikeMembers) {
    const QString path = file("blanks.pdf", textPdf("2", {"/X0 Do\n", showText("second@page.example")},
                                                    {blankForm(showText("before@blanks.example"), 64 << 20,
                                                               showText("after@blanks.example"))}));
    const Outcome r = extract({path});
    EXPECT_EQ(r.out, "second@page.example\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(
        (path +
         ": a stream (object 6) expands more than 100 times its compressed size (--max-ratio); left out")
            .toUtf8()))
        << r.err.toStdString();
    EXPECT_EQ(addressSet(extract({"--max-ratio=100000", path}).out),
              (Addresses{"before@blanks.example", "after@blanks.example", "second@page.example"}));
}

// Forms that draw one another a hundred times each, four deep, would take days to draw;
// --max-cpu-time ends the document, and the text drawn before stays.
TEST_F(Pdf, TheTimeBudgetEndsEndlessDrawing) {
    QList<QByteArray> forms;
    for (int level = 0; level < 4; ++level) {
        QByteArray body;
        for (int i = 0; i < 100; ++i)
            body += level < 3 ? "/X Do " : "q Q ";
        forms += "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /X " +
                 QByteArray::number(7 + level) + " 0 R >> >> /Length " + QByteArray::number(body.size()) +
                 " >>\nstream\n" + body + "\nendstream";
    }
    const QString path =
        file("forms.pdf", textPdf("1", {showText("before@budget.example") + "/X0 Do\n"}, forms));
    const Outcome r = extract({"--max-cpu-time=1", path});
    EXPECT_EQ(r.out, "before@budget.example\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains((path + ": given up after 1 s of processor time").toUtf8()))
        << r.err.toStdString();
}
