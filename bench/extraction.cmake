# The address matcher against PCRE2-JIT and a bare memchr pass, the extraction run's
# scaling, and (extraction.sh) ravelin-extract against ripgrep.
include(${PROJECT_SOURCE_DIR}/tests/matcher/Pcre2Reference.cmake)

add_library(ravelin_bench_corpus INTERFACE)
target_include_directories(ravelin_bench_corpus INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/extraction)
target_compile_definitions(ravelin_bench_corpus INTERFACE
  RAVELIN_BENCH_CORPUS_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/extraction-corpus")

add_executable(bench_matcher extraction/bench_matcher.cpp extraction/BenchSupport.h)
target_link_libraries(bench_matcher PRIVATE ravelin_addresses ravelin_pcre2 ravelin_bench_corpus ravelin_warnings)

add_executable(bench_collector extraction/bench_collector.cpp extraction/BenchSupport.h)
target_link_libraries(bench_collector PRIVATE ravelin_addresses ravelin_intake ravelin_bench_corpus ravelin_warnings)
