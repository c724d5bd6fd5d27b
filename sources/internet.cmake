# The internet scan: the page fetcher, the link client, its logic and its window TForm3 (Unit3).
if(RAVELIN_BUILD_GUI)
  add_library(ravelin_internet_ui STATIC Unit3.h Unit3.cpp)
  target_include_directories(ravelin_internet_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_internet_ui PUBLIC ravelin_mainwindow PRIVATE ravelin_warnings)
endif()
