# The main text and document intake: decoding, the RTF reader, LoadDocument.
add_library(ravelin_intake STATIC
  MainText.h MainText.cpp
  MemoryHints.h MemoryHints.cpp
  DocumentLoader.h DocumentLoader.cpp
  TextDecoding.h TextDecoding.cpp
  RtfReader.h RtfReader.cpp
  RtfDocument.h RtfDocument.cpp
)
target_include_directories(ravelin_intake PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ravelin_intake PUBLIC ravelin_extraction Qt6::Core Qt6::Gui PRIVATE ravelin_warnings)

# Memo1, the view of the main text.
if(RAVELIN_BUILD_GUI)
  add_library(ravelin_intake_ui STATIC
    MainTextView.h MainTextView.cpp
    PlainTextViewer.h PlainTextViewer.cpp
  )
  target_link_libraries(ravelin_intake_ui PUBLIC ravelin_intake Qt6::Widgets PRIVATE ravelin_warnings)
endif()
