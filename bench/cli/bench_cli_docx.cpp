// ravelin-extract's per-file cost over a folder of 1,000 .docx files made here (see
// PerFileCost.h).
#include "PerFileCost.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ravelin;

namespace {

// ReportPerFileCost indexes the first and last 100 timings, so this must not drop below 100; at
// 1,000, 800 files lie between the two groups.
constexpr int kFiles = 1000;

// Each paragraph's address is cut across two runs, "person.7x3@exam" in bold and "ple.org" plain
// for n = 7, p = 3, so it is found whole only if the reader joins runs. The "x" keeps document 1,
// paragraph 11 (1x11) apart from document 11, paragraph 1 (11x1), so every file adds 40 new
// addresses to the set already seen.
std::string documentXml(int n) {
    std::string body;
    for (int p = 0; p < 40; ++p) {
        const std::string id = std::to_string(n) + "x" + std::to_string(p);
        body += "<w:p><w:r><w:t xml:space=\"preserve\">Paragraph " + id +
                " of the report, written to </w:t></w:r>"
                "<w:r><w:rPr><w:b/></w:rPr><w:t>person." +
                id +
                "@exam</w:t></w:r><w:r><w:t>ple.org</w:t></w:r>"
                "<w:r><w:t xml:space=\"preserve\"> and the office &amp; staff.</w:t></w:r></w:p>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
           "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
           body + "</w:body></w:document>";
}

bool writeDocx(const std::string& path, int n) {
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK)
        return false;
    const std::pair<std::string, std::string> members[] = {
        {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"_rels/.rels", "<?xml version=\"1.0\"?><Relationships/>"},
        {"word/document.xml", documentXml(n)},
    };
    for (const auto& [name, bytes] : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name.c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // Name, size and type are set before this call because it writes them out; the data that
        // follows belongs to this member.
        archive_write_header(a, e);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    // Closing writes the zip's central directory, which readers use to find the members.
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

} // namespace

int main() {
    QTemporaryDir folder;
    const std::vector<std::string> paths = bench::WriteDocuments(folder, kFiles, "docx", &writeDocx);
    // Exit code 2 means the documents could not be written, 1 that the ratio passed its bound.
    return paths.empty() ? 2 : bench::ReportPerFileCost(paths, ".docx");
}
