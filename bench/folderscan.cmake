# The folder scan through its real windows (offscreen) over 10,000 documents, against
# reading the same files and extracting their addresses.
if(TARGET ravelin_folderscan_ui)
  add_executable(bench_folderscan folderscan/bench_folderscan.cpp)
  target_link_libraries(bench_folderscan PRIVATE ravelin_folderscan_ui ravelin_mainwindow ravelin_warnings)
endif()
