# The Windows copy: what goes into Ravelin-<version>-win64.zip and the installer.
# scripts/package-windows installs this into a folder, adds the DLLs the programs
# load, zips it and runs makensis on cmake/windows/installer.nsi.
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
