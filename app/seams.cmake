# The small seams every window goes through: message boxes, file dialogs, the shell,
# the process exit and the error report. Tests drive them instead of the system.
if(RAVELIN_BUILD_GUI)
  add_library(ravelin_seams STATIC
    MessageBox.h MessageBox.cpp
    FileDialog.h FileDialog.cpp
    Shell.h Shell.cpp SystemShell.h
    ErrorReport.h ErrorReport.cpp
  )
  # What the system's shell does with a file or an address, one file per system.
  if(WIN32)
    target_sources(ravelin_seams PRIVATE SystemShell_win.cpp)
    target_link_libraries(ravelin_seams PRIVATE shell32)
  else()
    target_sources(ravelin_seams PRIVATE SystemShell_desktop.cpp)
  endif()
  target_include_directories(ravelin_seams PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_seams PUBLIC ravelin_extraction Qt6::Widgets PRIVATE ravelin_warnings)
endif()
