# The RTF reader and the building of its document. The reader's sources are compiled into
# the target so that libFuzzer sees their coverage.
ravelin_add_fuzzer(fuzz_rtf
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_rtf.cpp
    ${PROJECT_SOURCE_DIR}/documents/RtfReader.cpp
    ${PROJECT_SOURCE_DIR}/gui/intake/RtfDocument.cpp
    ${PROJECT_SOURCE_DIR}/documents/TextDecoding.cpp
    ${PROJECT_SOURCE_DIR}/base/Utf8Check.cpp
    ${PROJECT_SOURCE_DIR}/base/Windows1251.cpp
    ${PROJECT_SOURCE_DIR}/documents/CodePages_qt.cpp
  LIBS Qt6::Gui)
