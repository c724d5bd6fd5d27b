# The RTF reader and the building of its document. The reader's sources are compiled into
# the target so that libFuzzer sees their coverage.
ravelin_add_fuzzer(fuzz_rtf
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_rtf.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/RtfReader.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/RtfDocument.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/TextDecoding.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/Utf8Check.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/Windows1251.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/CodePages_qt.cpp
  LIBS Qt6::Gui)
target_include_directories(fuzz_rtf PRIVATE ${PROJECT_SOURCE_DIR}/sources/intake)
