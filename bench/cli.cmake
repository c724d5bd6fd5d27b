# ravelin-extract: the per-file cost over a folder of .docx files (cli.sh has the
# whole-process ratios against ripgrep, one thread and gzip).
if(TARGET ravelin_cli AND TARGET ravelin_libarchive)
  add_executable(bench_cli_docx cli/bench_cli_docx.cpp)
  target_link_libraries(bench_cli_docx PRIVATE ravelin_cli ravelin_bench_corpus ravelin_warnings)
endif()
