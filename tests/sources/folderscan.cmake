# Tests of sources/folderscan.
ravelin_add_test(test_folder_scan SOURCES folderscan/test_folder_scan.cpp LIBS ravelin_folderscan ravelin_export)
ravelin_add_test(test_folder_scan_window SOURCES folderscan/test_folder_scan_window.cpp
  LIBS ravelin_folderscan_ui ravelin_mainwindow ravelin_export)
