// ravelin-extract: prints the e-mail addresses in files, folders, archives, office
// documents and mail (or standard input) with the program's own matcher.

#include "base/MemoryHints.h"
#include "cli/CliOptions.h"
#include "cli/Pipeline.h"
#include "cli/Report.h"
#include "cli/Utf8CommandLine.h"
#include "documents/FileAccess.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace ravelin;
    using namespace ravelin::cli;
    ravelin::memory::tuneAllocator();
    // libarchive converts member names through the C library's character set, which is
    // ASCII until a locale is set: a name in UTF-8 (a zip's flag, a pax header) would come
    // back empty. UTF-8 is what the tool prints names in, whatever the user's locale;
    // Windows has no such locale and converts through UTF-16 instead.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // UTF-8 on every system, so that names with letters outside the ANSI code page survive.
    std::vector<std::string> arguments = ravelin::Utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (std::string& a : arguments)
        utf8Argv.push_back(a.data());
    Options options;
    if (const int status = ParseCommandLine(argc, utf8Argv.data(), options); status >= 0)
        return status;

    SetBinary(stdout);
    Output out(stdout);
    Report report(options, out, stderr);
    const bool threadsLeft = RunPipeline(options, report);
    const std::uint64_t count = report.finish();
    int status = count > 0 ? 0 : 1;
    if (!out.flush()) {
        std::fprintf(stderr, "ravelin-extract: cannot write the output: %s\n", out.error().c_str());
        status = 2;
    } else if (report.failed() && !(options.quiet && count > 0)) {
        status = 2;
    }
    if (threadsLeft) {
        std::fflush(stderr);
        std::_Exit(status);
    }
    return status;
}
