# Settings, the main window TForm1 (Unit1) and the program ravelin.
if(RAVELIN_BUILD_GUI)
  add_library(ravelin_mainwindow STATIC Settings.h Unit1.h Unit1.cpp)
  target_include_directories(ravelin_mainwindow PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_mainwindow PUBLIC ravelin_seams ravelin_intake_ui ravelin_extraction ravelin_product
    Qt6::Widgets PRIVATE ravelin_warnings)

  add_executable(ravelin main.cpp)
  target_link_libraries(ravelin PRIVATE ravelin_mainwindow ravelin_about ravelin_internet_ui ravelin_folderscan_ui
    ravelin_warnings)
endif()
