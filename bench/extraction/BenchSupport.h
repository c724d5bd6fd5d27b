#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace ravelin::bench {

// The corpus the extraction-corpus script writes, read into memory. It is kept as
// extraction-corpus.txt in the build folder (the parent of the benchmark's folder), made
// the first time; extraction.sh uses the same file.
inline std::string loadCorpus(const char* argv0) {
    const std::filesystem::path cached =
        std::filesystem::absolute(argv0).parent_path().parent_path() / "extraction-corpus.txt";
    if (!std::filesystem::exists(cached) || std::filesystem::file_size(cached) == 0) {
        const std::string command = std::string(RAVELIN_BENCH_CORPUS_SCRIPT " > '") + cached.string() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("cannot make the corpus");
    }
    std::ifstream in(cached, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The best of `rounds` timings of f(), in seconds; the shortest is the least disturbed
// by the other work of a shared machine.
template <class F> double bestOf(int rounds, F&& f) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = d.count() < best ? d.count() : best;
    }
    return best;
}

// Prints one ratio against its bound and returns whether it holds.
inline bool report(const char* what, double ratio, const char* relation, double bound) {
    const bool holds = relation[0] == '>' ? ratio >= bound : ratio <= bound;
    std::printf("%-80s %8.2f  (%s %.2f: %s)\n", what, ratio, relation, bound,
                holds ? "holds" : "DOES NOT HOLD");
    return holds;
}

} // namespace ravelin::bench
