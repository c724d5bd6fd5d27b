# The internet scan: the page fetcher, the link client, the scan's logic (widget-free)
# and its window TForm3 (Unit3).
find_package(Qt6 REQUIRED COMPONENTS Network)

add_library(ravelin_internet STATIC
  HttpTransfer.h HttpTransfer.cpp
  PageFetcher.h PageFetcher.cpp
  LinkClient.h LinkClient.cpp
  LinkList.h LinkList.cpp
  InternetScan.h InternetScan.cpp
)
target_include_directories(ravelin_internet PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ravelin_internet PUBLIC ravelin_intake Qt6::Core Qt6::Network CURL::libcurl
  PRIVATE ravelin_warnings)

if(RAVELIN_BUILD_GUI)
  add_library(ravelin_internet_ui STATIC Unit3.h Unit3.cpp)
  target_include_directories(ravelin_internet_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(ravelin_internet_ui PUBLIC ravelin_internet ravelin_mainwindow ravelin_product
    PRIVATE ravelin_warnings)
endif()
