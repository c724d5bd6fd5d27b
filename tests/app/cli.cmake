# Tests: cli. They run the real ravelin-extract on files in a temporary folder.
ravelin_add_test(test_ravelin_extract SOURCES cli/test_ravelin_extract.cpp LIBS ravelin_extraction)
if(TARGET test_ravelin_extract)
  target_compile_definitions(test_ravelin_extract PRIVATE RAVELIN_EXTRACT_BIN="$<TARGET_FILE:ravelin-extract>")
  add_dependencies(test_ravelin_extract ravelin-extract)
endif()
