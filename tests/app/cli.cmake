# Tests: cli. They run the real ravelin-extract on files in a temporary folder.
ravelin_add_test(test_ravelin_extract SOURCES cli/test_ravelin_extract.cpp cli/CliTestSupport.h
  LIBS ravelin_extraction)
ravelin_add_test(test_cli_documents SOURCES cli/test_cli_documents.cpp cli/CliTestSupport.h LIBS ravelin_cli)
ravelin_add_test(test_cli_runs SOURCES cli/test_cli_runs.cpp cli/CliTestSupport.h LIBS ravelin_cli)
foreach(t test_ravelin_extract test_cli_documents test_cli_runs)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE RAVELIN_EXTRACT_BIN="$<TARGET_FILE:ravelin-extract>")
    add_dependencies(${t} ravelin-extract)
  endif()
endforeach()
