# ravelin-extract, the command-line tool on the same matcher. It needs no widgets, so
# every build has it.
if(TRUE)
  add_executable(ravelin-extract ravelin-extract.cpp Utf8CommandLine.h)
  if(WIN32)
    target_sources(ravelin-extract PRIVATE Utf8CommandLine_win.cpp)
  else()
    target_sources(ravelin-extract PRIVATE Utf8CommandLine_posix.cpp)
  endif()
  target_link_libraries(ravelin-extract PRIVATE ravelin_extraction ravelin_product ravelin_warnings)
endif()
