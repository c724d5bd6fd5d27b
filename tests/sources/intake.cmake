# Tests of sources/intake.
ravelin_add_test(test_intake
  SOURCES intake/test_text_decoding.cpp intake/test_rtf_reader.cpp intake/test_document_loader.cpp
    intake/test_memory_hints.cpp
  LIBS ravelin_intake)
ravelin_add_test(test_intake_view SOURCES intake/test_main_text_view.cpp LIBS ravelin_intake_ui)
