# Tests: install.
# The installed copy, used as a user would; it needs the virtual display and xdotool.
# What the install holds depends on the targets this build has (the install rules are
# read after the tests, hence the generator expressions).
find_program(RAVELIN_XVFB_RUN xvfb-run)
find_program(RAVELIN_XDOTOOL xdotool)
if(TARGET ravelin AND RAVELIN_XVFB_RUN AND RAVELIN_XDOTOOL)
  add_test(NAME install_test
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/about/install-test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION}
      $<IF:$<TARGET_EXISTS:ravelin_help>,ON,OFF>
      $<IF:$<TARGET_EXISTS:ravelin_icons>,ON,OFF>
      $<IF:$<TARGET_EXISTS:ravelin-extract>,ON,OFF>
      "${RAVELIN_EXTRACT_MODULES}")
  set_tests_properties(install_test PROPERTIES TIMEOUT 120)
endif()
