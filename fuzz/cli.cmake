# ravelin-extract's glue to libarchive and GMime, and its office-document XML reader.
# The tool's library is built with the fuzz preset's coverage flags.
if(TARGET ravelin_cli)
  ravelin_add_fuzzer(fuzz_office_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_office_xml.cpp LIBS ravelin_cli)
  if(TARGET ravelin_libarchive)
    ravelin_add_fuzzer(fuzz_cli_archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cli_archive.cpp LIBS ravelin_cli)
  endif()
  if(TARGET ravelin_gmime)
    ravelin_add_fuzzer(fuzz_cli_mail SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cli_mail.cpp LIBS ravelin_cli)
  endif()
endif()
