# The small seams every window goes through: message boxes, file dialogs, the shell,
# the process exit and the error report. Tests drive them instead of the system.
if(RAVELIN_BUILD_GUI)
  add_library(ravelin_seams STATIC
    MessageBox.h MessageBox.cpp
    FileDialog.h FileDialog.cpp
    Shell.h Shell.cpp
    ErrorReport.h ErrorReport.cpp
    ProductLinks.h ProductLinks.cpp
    Startup.h Startup.cpp
    Icons.h Icons.cpp resources.qrc
  )
  target_include_directories(ravelin_seams PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_seams PUBLIC ravelin_extraction Qt6::Widgets Qt6::Svg PRIVATE ravelin_product ravelin_warnings)
endif()
