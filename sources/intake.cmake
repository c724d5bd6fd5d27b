# The main text and document intake: decoding, the RTF reader, LoadDocument.
add_library(ravelin_intake STATIC
  MainText.h MainText.cpp
)
target_include_directories(ravelin_intake PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ravelin_intake PUBLIC ravelin_extraction Qt6::Core Qt6::Gui PRIVATE ravelin_warnings)
