# The folder scan: its logic (widget-free) and its window TForm5 (Unit5).
add_library(ravelin_folderscan STATIC FolderScan.h FolderScan.cpp)
target_include_directories(ravelin_folderscan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ravelin_folderscan PUBLIC ravelin_intake ravelin_extraction Qt6::Core PRIVATE ravelin_warnings)

if(RAVELIN_BUILD_GUI)
  add_library(ravelin_folderscan_ui STATIC Unit5.h Unit5.cpp)
  target_include_directories(ravelin_folderscan_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_folderscan_ui PUBLIC ravelin_folderscan ravelin_mainwindow PRIVATE ravelin_warnings)
endif()
