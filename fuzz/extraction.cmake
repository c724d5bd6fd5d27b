# The address matcher against PCRE2 on whatever libFuzzer makes up. The matcher's source
# is compiled into the target so that libFuzzer sees its coverage.
include(${PROJECT_SOURCE_DIR}/extraction/Pcre2Reference.cmake)
ravelin_add_fuzzer(fuzz_matcher
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_matcher.cpp
    ${PROJECT_SOURCE_DIR}/extraction/AddressScan.cpp
    ${PROJECT_SOURCE_DIR}/extraction/AddressMatcher.cpp
  LIBS Qt6::Core ravelin_pcre2)
target_include_directories(fuzz_matcher PRIVATE ${PROJECT_SOURCE_DIR}/extraction)
