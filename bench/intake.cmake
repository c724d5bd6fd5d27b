# The main text at scale: loading and scanning a 100 MB document against reading and
# decoding it, and appending 1,000 pages of 100 KB (the last ones against the first, in turns).
if(TARGET ravelin_intake_ui)
  add_executable(bench_intake_load intake/bench_intake_load.cpp)
  target_link_libraries(bench_intake_load PRIVATE ravelin_intake_ui ravelin_warnings)
  add_executable(bench_intake_append intake/bench_intake_append.cpp)
  target_link_libraries(bench_intake_append PRIVATE ravelin_intake_ui ravelin_warnings)
endif()
