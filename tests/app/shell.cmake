# Tests: the settings file and the main window.
ravelin_add_test(test_settings SOURCES shell/test_settings.cpp LIBS ravelin_settings)
ravelin_add_test(test_main_window SOURCES shell/test_main_window.cpp LIBS ravelin_mainwindow)
ravelin_add_test(test_russian_interface SOURCES shell/test_russian_interface.cpp
  LIBS ravelin_mainwindow ravelin_about ravelin_internet_ui ravelin_folderscan_ui)
# The scan windows take the keyboard when they open.
ravelin_add_test(test_scan_window_focus SOURCES shell/test_scan_window_focus.cpp
  LIBS ravelin_mainwindow ravelin_internet_ui ravelin_folderscan_ui)
# The same on X11 under the virtual display, where the titles the window system shows
# can be read back.
find_program(RAVELIN_XVFB_RUN xvfb-run)
find_program(RAVELIN_XDOTOOL xdotool)
if(TARGET test_russian_interface AND RAVELIN_XVFB_RUN AND RAVELIN_XDOTOOL)
  add_test(NAME test_russian_interface_x11 COMMAND ${RAVELIN_XVFB_RUN} -a $<TARGET_FILE:test_russian_interface>)
  set_tests_properties(test_russian_interface_x11 PROPERTIES TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_LOGGING_RULES=qt.qpa.*=false")
endif()
# Qt's own file and folder dialogs, answered through their controls.
ravelin_add_test(test_system_dialogs SOURCES shell/test_system_dialogs.cpp
  LIBS ravelin_mainwindow ravelin_internet_ui ravelin_folderscan_ui ravelin_export)
