# Tests: the settings file and the main window.
ravelin_add_test(test_settings SOURCES shell/test_settings.cpp LIBS ravelin_settings)
ravelin_add_test(test_main_window SOURCES shell/test_main_window.cpp LIBS ravelin_mainwindow)
