// ravelin-extract on OLE2 compound files: Word, Excel and PowerPoint 97-2003 documents and
// Outlook messages that those programs wrote (test data of the sources of
// libapache-poi-java and libemail-outlook-message-perl, fetched by fetch-samples), and
// compound files of other kinds made here with libgsf.
#include "CliTestSupport.h"
#include "SampleFiles.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <set>
#include <vector>

namespace {

using ravelin::test::extract;
using ravelin::test::Outcome;
using Ole2 = ravelin::test::ExtractTest;

std::set<QByteArray> addressSet(const QByteArray& lines) {
    std::set<QByteArray> set;
    for (const QByteArray& line : lines.split('\n'))
        if (!line.isEmpty())
            set.insert(line.toLower());
    return set;
}

// A compound file of the given streams, as libgsf writes it.
QByteArray compoundFile(const std::vector<std::pair<const char*, QByteArray>>& streams) {
    gsf_init();
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(memory);
    for (const auto& [name, bytes] : streams) {
        GsfOutput* s = gsf_outfile_new_child(root, name, FALSE);
        gsf_output_write(s, static_cast<size_t>(bytes.size()),
                         reinterpret_cast<const guint8*>(bytes.constData()));
        gsf_output_close(s);
        g_object_unref(s);
    }
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    const QByteArray out(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory))),
        static_cast<qsizetype>(gsf_output_size(memory)));
    g_object_unref(memory); // closed with the compound file
    return out;
}

QByteArray utf16(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
}

} // namespace

// The addresses of each file, among them those of text in UTF-16 and in 8-bit code pages,
// of shared strings that go on across records, of a Word 95 document, of a message's
// 8-bit and Unicode properties, and of a message attached to a message.
TEST_F(Ole2, DocumentsOfTheProgramsThatWriteThem) {
    const QString samples = ravelin::test::SampleFiles();
    ASSERT_FALSE(samples.isEmpty());
    struct Case {
        const char* file;
        std::vector<QByteArray> addresses;
    };
    const std::vector<Case> cases = {
        {"57843.doc", {"hkoplow@bellsouth.net"}},
        {"Bug46817.doc", {"ekomel@ekomel.com.pl", "inwestycje.cekcyn@las.pl"}},
        {"word2.doc", {"benni.alexander@nokia.com", "adrian.zoicas@etsi.org", "afi@huawei.com"}},
        {"word95err.doc", {"askatm@netscape.net", "wine@ok.ru"}},
        {"54016.xls", {"alice.yang@finance.wa.gov.au", "bernie.rutkay@health.wa.gov.au"}},
        {"ex45698-22488.xls", {"d.hausser@calixo.net", "geoffroy.hagenauer@generale-des-eaux.net"}},
        {"bug58516.ppt", {"barbara.jacak@stonybrook.edu"}},
        {"bug58718_008524.ppt", {"catutza@fnal.gov", "neu@fnal.gov", "pkoehn@fnal.gov"}},
        {"plain_unsent.msg", {"someone@somewhere.com", "test@example.com"}},
        {"plain_uc_unsent.msg", {"someone@somewhere.com", "test@example.com"}},
        {"cyrillic_message.msg", {"no-reply@niips.ru", "sviridov@niips.ru"}},
        {"example_received_unicode.msg", {"mike.farman@alfresco.com", "nick.burch@alfresco.com"}},
        {"58214_with_attachment.msg", {"bertrand.beyssac@c6.eu", "pop59022@mx-final.nfrance.com"}},
    };
    for (const Case& c : cases) {
        const QString path = samples + "/office/" + c.file;
        const Outcome r = extract({"-u", path});
        const std::set<QByteArray> found = addressSet(r.out);
        for (const QByteArray& a : c.addresses)
            EXPECT_TRUE(found.count(a)) << a.toStdString() << " in " << c.file;
        EXPECT_EQ(r.exitCode, 0) << c.file;
        EXPECT_EQ(r.err, "") << c.file;
    }
    // The attached message is a document of its own, named after its attachment.
    const QString mail = samples + "/office/58214_with_attachment.msg";
    EXPECT_TRUE(extract({"-H", mail}).out.contains(mail.toUtf8() + ":Test mail attachment:"));
}

// Encrypted documents are named with the reason; the other files are still read.
TEST_F(Ole2, EncryptedDocumentsAreNamed) {
    const QString samples = ravelin::test::SampleFiles();
    ASSERT_FALSE(samples.isEmpty());
    const QString good = file("good.txt", "good@one.org");
    // (A workbook of Excel 2007 or later saved with a password is a compound file whose
    // zip is encrypted whole.)
    const struct {
        const char* file;
        const char* said;
    } cases[] = {{"office/PasswordProtected.doc", ": the Word document is encrypted with a password"},
                 {"office/password.xls", ": the workbook is encrypted with a password"},
                 {"xlsb/protected_passtika.xlsb", ": encrypted: needs a password"}};
    for (const auto& c : cases) {
        const QString path = samples + "/" + c.file;
        const Outcome r = extract({path, good});
        EXPECT_EQ(r.exitCode, 2) << c.file;
        EXPECT_EQ(r.out, "good@one.org\n") << c.file;
        EXPECT_TRUE(r.err.contains(path.toUtf8() + c.said)) << r.err.toStdString();
    }
}

// A compound file of a kind the tool does not know gives the text of its streams, in
// UTF-16 and in 8-bit characters; a damaged one gives its runs of text, and is named.
TEST_F(Ole2, OtherAndDamagedCompoundFiles) {
    const QByteArray other =
        compoundFile({{"Contents", utf16(QStringLiteral("Kontakt: Иван ivan@wide.example\n"))},
                      {"Notes", QByteArray("\x01\x02narrow@bytes.example\x00\x03", 24)}});
    const QString path = file("other.ole", other);
    Outcome r = extract({"-u", path});
    EXPECT_EQ(addressSet(r.out), (std::set<QByteArray>{"ivan@wide.example", "narrow@bytes.example"}));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    QByteArray damaged = other;
    damaged.truncate(512); // the header, and not the sectors it points to
    damaged += utf16(QStringLiteral(" left@over.example "));
    const QString cut = file("cut.doc", damaged);
    r = extract({cut});
    EXPECT_EQ(r.out, "left@over.example\n");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(cut.toUtf8() + ": damaged compound file")) << r.err.toStdString();
}
