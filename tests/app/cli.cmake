# Tests: cli. They run the real ravelin-extract on files in a temporary folder.
ravelin_add_test(test_ravelin_extract SOURCES cli/test_ravelin_extract.cpp cli/CliTestSupport.h
  LIBS ravelin_extraction)
# It makes its archives with libarchive, so a build without it goes without the test.
ravelin_add_test(test_cli_documents SOURCES cli/test_cli_documents.cpp cli/CliTestSupport.h
  LIBS ravelin_cli ravelin_libarchive)
# Symbolic links, names that are not UTF-8, file modes, a terminal from `script` and a
# shell pipeline: POSIX throughout, so the Windows build leaves it out.
if(NOT WIN32)
  ravelin_add_test(test_cli_runs SOURCES cli/test_cli_runs.cpp cli/CliTestSupport.h LIBS ravelin_cli)
endif()
foreach(t test_ravelin_extract test_cli_documents test_cli_runs)
  if(TARGET ${t})
    target_compile_definitions(${t} PRIVATE RAVELIN_EXTRACT_BIN="$<TARGET_FILE:ravelin-extract>")
    if(RAVELIN_EXTRACT_MODULES)
      target_compile_definitions(${t} PRIVATE RAVELIN_EXTRACT_MODULES=1)
    endif()
    add_dependencies(${t} ravelin-extract)
  endif()
endforeach()
