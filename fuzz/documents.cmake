# The format readers of ravelin-extract: archives, mail, the office-document XML text, PDF,
# OLE2 documents, Outlook data files, and the text formats that fold or encode their
# addresses.
if(TARGET ravelin_documents)
  # Held to the QXmlStreamReader reader it replaced, which the tests keep.
  ravelin_add_fuzzer(fuzz_office_xml SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_office_xml.cpp
    ${PROJECT_SOURCE_DIR}/tests/documents/OfficeXmlReference.cpp LIBS ravelin_documents Qt6::Core)
  target_include_directories(fuzz_office_xml PRIVATE ${PROJECT_SOURCE_DIR}/tests/documents)
  # vCard, LDIF, HTML, flat OpenDocument and .emlx, and the decoders they share.
  ravelin_add_fuzzer(fuzz_escaped_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_escaped_text.cpp
    LIBS ravelin_documents)
  if(TARGET ravelin_gmime)
    target_link_libraries(fuzz_escaped_text PRIVATE ravelin_gmime)
  endif()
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
if(TARGET ravelin_documents AND TARGET ravelin_libpff)
  ravelin_add_fuzzer(fuzz_pst SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pst.cpp LIBS ravelin_documents)
endif()
