# The About window; its links do what the main window's Help menu does.
if(RAVELIN_BUILD_GUI)
  add_library(ravelin_about STATIC AboutWindow.h AboutWindow.cpp)
  target_include_directories(ravelin_about PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_about PUBLIC ravelin_seams ravelin_product Qt6::Widgets PRIVATE ravelin_warnings)
endif()
