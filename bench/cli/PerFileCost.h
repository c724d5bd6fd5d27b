#pragma once
// ravelin-extract's per-file cost over a folder of documents made by a benchmark: the last
// 100 files of a run against the first 100, so that any cost that grows with the files
// read before (the set of addresses seen, kept buffers, a library's caches) shows. Best
// of several rounds for each hundred.
#include "BenchSupport.h"
#include "cli/CliOptions.h"
#include "cli/Report.h"
#include "documents/DocumentReader.h"
#include "documents/FileAccess.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace ravelin::bench {

// `count` documents docNNNN.EXT in `folder`, each made by write(path, n); none when one
// cannot be written.
template <class Write>
std::vector<std::string> WriteDocuments(const QTemporaryDir& folder, int count, const char* ext,
                                        Write write) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/doc%04d.%s", i, ext);
        paths.push_back(folder.path().toStdString() + name);
        if (!write(paths.back(), i)) {
            std::fprintf(stderr, "cannot write %s\n", paths.back().c_str());
            return {};
        }
    }
    return paths;
}

inline int ReportPerFileCost(const std::vector<std::string>& paths, const char* kind) {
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
        for (std::size_t i = 0; i < 100; ++i) {
            a += seconds[i];
            b += seconds[paths.size() - 100 + i];
        }
        first = std::min(first, a);
        last = std::min(last, b);
    }
    std::fclose(sink);
    std::printf("%zu %s files, %llu different addresses; first 100: %.1f ms, last 100: %.1f ms\n",
                paths.size(), kind, static_cast<unsigned long long>(found), first * 1e3, last * 1e3);
    const std::string what =
        std::string(kind) + " folder: time of the last 100 files / time of the first 100";
    return report(what.c_str(), last / first, "<=", 1.5) ? 0 : 1;
}

} // namespace ravelin::bench
