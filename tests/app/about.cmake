# Tests: about.
ravelin_add_test(about_window_test SOURCES about/AboutWindowTest.cpp LIBS ravelin_about)

# The built help, when this build makes one.
if(TARGET ravelin_help)
  ravelin_add_test(help_file_test SOURCES about/HelpFileTest.cpp LIBS Qt6::Core)
  get_target_property(help_pages ravelin_help HELP_PAGES)
  get_target_property(help_file ravelin_help HELP_FILE)
  get_target_property(help_stage ravelin_help HELP_STAGE)
  list(JOIN help_pages "," help_pages)
  add_dependencies(help_file_test ravelin_help)
  target_compile_definitions(help_file_test PRIVATE RAVELIN_HELP_FILE="${help_file}"
    RAVELIN_HELP_STAGE="${help_stage}" RAVELIN_HELP_PAGES="${help_pages}")
endif()
