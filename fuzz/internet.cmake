# The link-list reader, link resolution and page text. The sources are compiled into the
# target so that libFuzzer sees their coverage.
find_package(Qt6 REQUIRED COMPONENTS Network)
ravelin_add_fuzzer(fuzz_link_list
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_link_list.cpp
    ${PROJECT_SOURCE_DIR}/sources/internet/LinkList.cpp
    ${PROJECT_SOURCE_DIR}/sources/internet/LinkClient.cpp
    ${PROJECT_SOURCE_DIR}/sources/internet/HttpTransfer.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/TextDecoding.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/Utf8Check.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/Windows1251.cpp
    ${PROJECT_SOURCE_DIR}/sources/intake/CodePages_qt.cpp
    ${PROJECT_SOURCE_DIR}/extraction/FileError.cpp
  LIBS Qt6::Core Qt6::Network CURL::libcurl)
target_include_directories(fuzz_link_list PRIVATE ${PROJECT_SOURCE_DIR}/sources/internet ${PROJECT_SOURCE_DIR}/sources/intake ${PROJECT_SOURCE_DIR}/extraction)

# The link client against a loopback server that answers with the fuzzer's bytes.
ravelin_add_fuzzer(fuzz_link_response SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_link_response.cpp
  LIBS ravelin_internet)
