// ravelin-extract's per-file cost over a folder of 1,000 .docx files made here: the
// last 100 files of a run against the first 100, so that any cost that grows with the
// files read before (the set of addresses seen, kept buffers) shows. Best of several
// rounds for each hundred.
#include "BenchSupport.h"
#include "CliOptions.h"
#include "DocumentReader.h"
#include "FileAccess.h"
#include "Report.h"

#include <archive.h>
#include <archive_entry.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace ravelin;

namespace {

constexpr int kFiles = 1000;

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
        archive_write_header(a, e);
        archive_write_data(a, bytes.data(), bytes.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

} // namespace

int main() {
    QTemporaryDir folder;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/doc%04d.docx", i);
        paths.push_back(folder.path().toStdString() + name);
        if (!writeDocx(paths.back(), i)) {
            std::fprintf(stderr, "cannot write %s\n", paths.back().c_str());
            return 2;
        }
    }
    cli::Options options;
    options.unique = true;
    std::FILE* sink = std::fopen("/dev/null", "wb");
    double first = 1e300;
    double last = 1e300;
    std::uint64_t found = 0;
    for (int round = 0; round < 7; ++round) {
        AddressScanner scanner(options.block, false);
        documents::DocumentReader reader(scanner, {});
        cli::Output out(sink);
        cli::Report report(options, out, stderr);
        std::vector<double> seconds;
        for (const std::string& path : paths) {
            const auto t0 = std::chrono::steady_clock::now();
            UnitResult r;
            const int fd = OpenForReading(path);
            documents::FileSource source(fd, true);
            reader.read(r, path, source);
            CloseFile(fd);
            report.add(r);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        found = report.finish();
        double a = 0;
        double b = 0;
        for (int i = 0; i < 100; ++i) {
            a += seconds[static_cast<std::size_t>(i)];
            b += seconds[static_cast<std::size_t>(kFiles - 100 + i)];
        }
        first = std::min(first, a);
        last = std::min(last, b);
    }
    std::fclose(sink);
    std::printf("%d .docx files, %llu different addresses; first 100: %.1f ms, last 100: %.1f ms\n", kFiles,
                static_cast<unsigned long long>(found), first * 1e3, last * 1e3);
    return bench::report("docx folder: time of the last 100 files / time of the first 100", last / first,
                         "<=", 1.5)
               ? 0
               : 1;
}
