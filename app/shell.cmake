# Settings, the main window and the program ravelin.

# The settings file, widget-free so that its tests run in every build.
add_library(ravelin_settings STATIC Settings.h Settings.cpp IniFile.h IniFile.cpp)
# It throws ravelin::Error, a header of the extraction core.
target_include_directories(ravelin_settings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/extraction)
target_link_libraries(ravelin_settings PUBLIC Qt6::Core PRIVATE ravelin_windows1251 ravelin_warnings)

if(RAVELIN_BUILD_GUI)
  add_library(ravelin_mainwindow STATIC MainWindow.h MainWindow.cpp)
  target_include_directories(ravelin_mainwindow PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_mainwindow PUBLIC ravelin_export ravelin_settings ravelin_seams ravelin_intake_ui ravelin_extraction
    ravelin_product Qt6::Widgets PRIVATE ravelin_warnings)

  add_executable(ravelin WIN32 main.cpp)
  target_link_libraries(ravelin PRIVATE ravelin_mainwindow ravelin_about ravelin_internet_ui ravelin_folderscan_ui
    ravelin_warnings)
endif()
