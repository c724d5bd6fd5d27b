// ravelin-extract's per-file cost over a folder of 1,000 Word 97-2003 documents made here
// with libgsf (see PerFileCost.h): the text in two pieces, one of 8-bit characters and
// one of UTF-16, as Word keeps a document edited after it was first saved.
#include "PerFileCost.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace ravelin;

namespace {

constexpr int kFiles = 1000;
constexpr std::size_t kTextAt = 1024; // the header's size in the document stream

void put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    put16(s, at, v & 0xFFFF);
    put16(s, at + 2, v >> 16);
}

void writeStream(GsfOutfile* root, const char* name, const std::string& bytes) {
    GsfOutput* s = gsf_outfile_new_child(root, name, FALSE);
    gsf_output_write(s, bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
    gsf_output_close(s);
    g_object_unref(s);
}

bool writeDoc(const std::string& path, int n) {
    std::string narrow;
    std::string wide;
    for (int p = 0; p < 40; ++p) {
        const std::string id = std::to_string(n) + "x" + std::to_string(p);
        const std::string paragraph =
            "Paragraph " + id + " of the report, written to person." + id + "@example.org and the office.\r";
        (p < 20 ? narrow : wide) += paragraph;
    }
    std::string utf16;
    for (const char c : wide) {
        utf16 += c;
        utf16 += '\0';
    }
    std::string document(kTextAt, '\0');
    put16(document, 0, 0xA5EC);    // a Word document
    put16(document, 2, 0x00C1);    // of Word 97
    put16(document, 0x0A, 0x0200); // whose table stream is 1Table
    const std::uint32_t pieces = 2;
    const std::uint32_t clxSize = 5 + (pieces + 1) * 4 + pieces * 8;
    put32(document, 0x1A6, clxSize);
    const std::size_t wideAt = kTextAt + narrow.size() + (narrow.size() % 2);
    document += narrow;
    document.resize(wideAt);
    document += utf16;
    std::string table(clxSize, '\0');
    table[0] = 2;
    put32(table, 1, clxSize - 5);
    put32(table, 5, 0);
    put32(table, 9, static_cast<std::uint32_t>(narrow.size()));
    put32(table, 13, static_cast<std::uint32_t>(narrow.size() + wide.size()));
    const std::size_t pcd = 5 + (pieces + 1) * 4;
    put32(table, pcd + 2, static_cast<std::uint32_t>(kTextAt * 2) | 0x40000000u); // 8-bit characters
    put32(table, pcd + 8 + 2, static_cast<std::uint32_t>(wideAt));
    GsfOutput* file = gsf_output_stdio_new(path.c_str(), nullptr);
    if (!file)
        return false;
    GsfOutfile* root = gsf_outfile_msole_new(file);
    writeStream(root, "WordDocument", document);
    writeStream(root, "1Table", table);
    const bool written = gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    g_object_unref(file);
    return written;
}

} // namespace

int main() {
    gsf_init();
    QTemporaryDir folder;
    const std::vector<std::string> paths = bench::WriteDocuments(folder, kFiles, "doc", &writeDoc);
    return paths.empty() ? 2 : bench::ReportPerFileCost(paths, ".doc");
}
