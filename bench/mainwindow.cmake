# The main window at scale: Start on a text with 1,000,000 matches (200,000 unique) with
# the real window against the same run against a hooks double; scrolling the full list.
if(TARGET ravelin_mainwindow)
  add_executable(bench_mainwindow mainwindow/bench_mainwindow.cpp)
  target_link_libraries(bench_mainwindow PRIVATE ravelin_mainwindow ravelin_warnings)
endif()
