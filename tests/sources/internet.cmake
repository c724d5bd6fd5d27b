# Tests of sources/internet: the two HTTP clients against servers the tests start on
# 127.0.0.1, the link-list reader, and the scan window driven with a real main window.
find_package(Qt6 REQUIRED COMPONENTS Network)
add_library(ravelin_test_http_server STATIC internet/TestHttpServer.h internet/TestHttpServer.cpp
  internet/NginxServer.h)
target_include_directories(ravelin_test_http_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/internet)
target_link_libraries(ravelin_test_http_server PUBLIC Qt6::Network PRIVATE ravelin_warnings)

ravelin_add_test(test_link_client SOURCES internet/test_link_client.cpp internet/test_transfer_waiting.cpp
  LIBS ravelin_internet ravelin_test_http_server TIMEOUT 120)
ravelin_add_test(test_page_fetcher SOURCES internet/test_page_fetcher.cpp
  LIBS ravelin_internet ravelin_test_http_server TIMEOUT 120)
ravelin_add_test(test_system_proxy SOURCES internet/test_system_proxy.cpp LIBS ravelin_internet)
ravelin_add_test(test_link_list SOURCES internet/test_link_list.cpp
  LIBS ravelin_internet)
ravelin_add_test(test_internet_window SOURCES internet/test_internet_window.cpp internet/MainWindowHost.h
  LIBS ravelin_internet_ui ravelin_mainwindow ravelin_test_http_server TIMEOUT 120)
ravelin_add_test(test_internet_nginx SOURCES internet/test_internet_nginx.cpp internet/MainWindowHost.h
  LIBS ravelin_internet_ui ravelin_mainwindow ravelin_test_http_server TIMEOUT 120)
