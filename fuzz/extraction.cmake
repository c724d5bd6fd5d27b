# The address matcher against PCRE2 on whatever libFuzzer makes up. The matcher's source
# is compiled into the target so that libFuzzer sees its coverage.
include(${PROJECT_SOURCE_DIR}/tests/matcher/Pcre2Reference.cmake)
ravelin_add_fuzzer(fuzz_matcher
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_matcher.cpp
    ${PROJECT_SOURCE_DIR}/matcher/AddressPattern.cpp
    ${PROJECT_SOURCE_DIR}/gui/addresses/AddressStrings.cpp
  LIBS Qt6::Core ravelin_pcre2)
