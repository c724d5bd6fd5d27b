# ravelin-extract: the per-file cost over a folder of .docx files and one of .doc files
# (cli.sh has the whole-process ratios against ripgrep, one thread and gzip; pdf.sh the
# one against pdftotext).
if(TARGET ravelin_cli AND TARGET ravelin_libarchive)
  add_executable(bench_cli_docx cli/bench_cli_docx.cpp cli/PerFileCost.h)
  target_link_libraries(bench_cli_docx PRIVATE ravelin_cli ravelin_bench_corpus ravelin_warnings)
endif()
if(TARGET ravelin_cli AND TARGET ravelin_gsf)
  add_executable(bench_cli_doc cli/bench_cli_doc.cpp cli/PerFileCost.h)
  target_link_libraries(bench_cli_doc PRIVATE ravelin_cli ravelin_bench_corpus ravelin_gsf ravelin_warnings)
endif()
# cli.sh's reference for a tree of small files: a reader that only lists and reads.
add_executable(minimal-reader cli/minimal_reader.cpp)
target_link_libraries(minimal-reader PRIVATE Threads::Threads ravelin_warnings)
# The maker of pdf.sh's folder of PDF documents (not a benchmark of its own).
if(TARGET ravelin_cli)
  add_executable(make-bench-pdfs cli/make_bench_pdfs.cpp)
  target_link_libraries(make-bench-pdfs PRIVATE Qt6::Gui ravelin_warnings)
endif()
