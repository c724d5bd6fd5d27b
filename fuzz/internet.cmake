# The link-list reader, link resolution and page text. The sources are compiled into the
# target so that libFuzzer sees their coverage.
find_package(Qt6 REQUIRED COMPONENTS Network)
ravelin_add_fuzzer(fuzz_link_list
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_link_list.cpp
    ${PROJECT_SOURCE_DIR}/gui/internetscan/LinkList.cpp
    ${PROJECT_SOURCE_DIR}/gui/internetscan/LinkClient.cpp
    ${PROJECT_SOURCE_DIR}/gui/internetscan/HttpTransfer.cpp
    ${PROJECT_SOURCE_DIR}/documents/TextDecoding.cpp
    ${PROJECT_SOURCE_DIR}/base/Utf8Check.cpp
    ${PROJECT_SOURCE_DIR}/base/Windows1251.cpp
    ${PROJECT_SOURCE_DIR}/documents/CodePages_qt.cpp
    ${PROJECT_SOURCE_DIR}/gui/common/FileError.cpp
  LIBS Qt6::Core Qt6::Network CURL::libcurl)

# The link client against a loopback server that answers with the fuzzer's bytes.
ravelin_add_fuzzer(fuzz_link_response SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_link_response.cpp
  LIBS ravelin_internet)
