# The Windows copy: what goes into Ravelin-<version>-win64.zip and the installer.
# scripts/package-windows installs this into a folder, adds the DLLs the programs
# load and the notices of the libraries among them, zips it and runs makensis on
# cmake/windows/installer.nsi.
if(TARGET ravelin)
  install(TARGETS ravelin RUNTIME DESTINATION .)
  if(TARGET ravelin_help)
    get_target_property(help_file ravelin_help HELP_FILE)
    install(FILES ${help_file} DESTINATION .)
  endif()
endif()
if(TARGET ravelin-extract)
  install(TARGETS ravelin-extract RUNTIME DESTINATION .)
endif()

# The licence and the read-me, with the line ends and (the read-me, which is Russian) the
# byte-order mark that every Windows editor reads right.
set(windows_docs ${CMAKE_BINARY_DIR}/windows-docs)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${windows_docs}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_CURRENT_LIST_DIR}/README.txt.in ${windows_docs}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${windows_docs}/LICENSE.txt ${windows_docs}/README.txt DESTINATION .)
