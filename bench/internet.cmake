# The link-list run over 1,000 pages of 100 KB served by nginx on 127.0.0.1, against
# curl's command-line client fetching the same URLs in one process.
add_executable(bench_internet internet/bench_internet.cpp)
target_include_directories(bench_internet PRIVATE ${PROJECT_SOURCE_DIR}/tests/gui/internetscan)
target_link_libraries(bench_internet PRIVATE ravelin_internet ravelin_warnings)
