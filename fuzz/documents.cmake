# The format readers of ravelin-extract: archives, mail, the office-document XML text, PDF
# and OLE2 documents.
if(TARGET ravelin_documents)
  # Held to the QXmlStreamReader reader it replaced, which the tests keep.
  ravelin_add_fuzzer(fuzz_office_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_office_xml.cpp
    ${PROJECT_SOURCE_DIR}/tests/documents/OfficeXmlReference.cpp LIBS ravelin_documents Qt6::Core)
  target_include_directories(fuzz_office_xml PRIVATE ${PROJECT_SOURCE_DIR}/tests/documents)
  if(TARGET ravelin_libarchive)
    ravelin_add_fuzzer(fuzz_archive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_archive.cpp LIBS ravelin_documents)
  endif()
  if(TARGET ravelin_gmime)
    ravelin_add_fuzzer(fuzz_mail SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_mail.cpp LIBS ravelin_documents)
  endif()
  if(TARGET ravelin_poppler)
    ravelin_add_fuzzer(fuzz_pdf SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pdf.cpp LIBS ravelin_documents)
  endif()
  if(TARGET ravelin_gsf)
    ravelin_add_fuzzer(fuzz_ole2 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ole2.cpp LIBS ravelin_documents)
  endif()
endif()
# The readers of UTF-16, UTF-32 and binary files, and of an Excel binary workbook's records.
if(TARGET ravelin_documents AND TARGET ravelin_libarchive)
  ravelin_add_fuzzer(fuzz_encodings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_encodings.cpp LIBS ravelin_documents)
endif()
