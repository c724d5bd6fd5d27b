# The small seams every window goes through: message boxes, file dialogs, the shell,
# the process exit and the error report. Tests drive them instead of the system. Beside
# them, what the windows share: start-up, pictures, taking the focus.
if(RAVELIN_BUILD_GUI)
  add_library(ravelin_seams STATIC
    MessageBox.h MessageBox.cpp
    FileDialog.h FileDialog.cpp
    Shell.h Shell.cpp SystemShell.h
    ErrorReport.h ErrorReport.cpp
    ProductLinks.h ProductLinks.cpp
    Startup.h Startup.cpp
    Icons.h Icons.cpp
    WindowFocus.h WindowFocus.cpp
  )
  # What the system's shell does with a file or an address, one file per system.
  if(WIN32)
    target_sources(ravelin_seams PRIVATE SystemShell_win.cpp)
    target_link_libraries(ravelin_seams PRIVATE shell32)
  else()
    target_sources(ravelin_seams PRIVATE SystemShell_desktop.cpp)
  endif()
  # The toolbar's, the menus' and the list's pictures: each SVG icon as PNG files of
  # the sizes the windows draw it at, in the resources as :/icons/<name>/<size>.png.
  include(${PROJECT_SOURCE_DIR}/cmake/RenderIcons.cmake)
  file(GLOB icon_svgs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/icons/*.svg)
  set(icon_pngs)
  foreach(svg ${icon_svgs})
    get_filename_component(icon_name ${svg} NAME_WE)
    ravelin_render_svg(${svg} ${CMAKE_CURRENT_BINARY_DIR}/icons/${icon_name} pngs SIZES 16 24 28 32 48 64)
    list(APPEND icon_pngs ${pngs})
  endforeach()
  qt_add_resources(ravelin_seams ravelin_icons PREFIX /icons BASE ${CMAKE_CURRENT_BINARY_DIR}/icons
    FILES ${icon_pngs})

  target_include_directories(ravelin_seams PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_seams PUBLIC ravelin_extraction Qt6::Widgets PRIVATE ravelin_product ravelin_warnings)
endif()
