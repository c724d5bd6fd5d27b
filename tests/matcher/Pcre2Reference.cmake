# PCRE2 (8- and 16-bit) as the reference engine of the matcher's tests, benchmarks and
# fuzz target; the program itself never uses it. tests/matcher/Pcre2Reference.h
# runs the address pattern with it.
# A cross build finds no PCRE2 for its target and goes without.
if(NOT TARGET ravelin_pcre2 AND NOT CMAKE_CROSSCOMPILING)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(RAVELIN_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8 libpcre2-16)
  add_library(ravelin_pcre2 INTERFACE)
  target_link_libraries(ravelin_pcre2 INTERFACE PkgConfig::RAVELIN_PCRE2)
  target_include_directories(ravelin_pcre2 INTERFACE ${PROJECT_SOURCE_DIR}/tests/matcher)
endif()
