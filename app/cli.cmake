# ravelin-extract, the command-line tool on the same matcher. It needs no widgets, so
# every build has it. The libraries for archives and mail are optional: a build without
# one leaves its formats out (and says so in --help).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(RAVELIN_LIBARCHIVE QUIET IMPORTED_TARGET GLOBAL libarchive)
  pkg_check_modules(RAVELIN_GMIME QUIET IMPORTED_TARGET GLOBAL gmime-3.0)
endif()
if(NOT RAVELIN_LIBARCHIVE_FOUND)
  find_package(LibArchive QUIET)
endif()

add_library(ravelin_cli STATIC
  cli/CliOptions.h cli/CliOptions.cpp
  cli/FileAccess.h cli/FileAccess.cpp
  cli/InputWalk.h cli/InputWalk.cpp
  cli/UnitResult.h
  cli/AddressScanner.h cli/AddressScanner.cpp
  cli/DocumentReader.h cli/DocumentReader.cpp
  cli/Formats.h cli/ArchiveReader.cpp cli/MailReader.cpp
  cli/OfficeText.h cli/OfficeText.cpp
  cli/Report.h cli/Report.cpp
  cli/Pipeline.h cli/Pipeline.cpp
  cli/Utf8CommandLine.h
)
# Arguments and file names in UTF-8 on every system, one file per system.
if(WIN32)
  target_sources(ravelin_cli PRIVATE cli/Utf8CommandLine_win.cpp)
else()
  target_sources(ravelin_cli PRIVATE cli/Utf8CommandLine_posix.cpp)
endif()
target_include_directories(ravelin_cli PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/cli)
target_link_libraries(ravelin_cli PUBLIC ravelin_extraction ravelin_intake ravelin_product Qt6::Core
  PRIVATE ravelin_warnings)
# GLib names fields after Qt's keywords.
target_compile_definitions(ravelin_cli PRIVATE QT_NO_KEYWORDS)
# ravelin_libarchive and ravelin_gmime exist only when the library does; the tests,
# benchmarks and fuzz targets that need one ask for the target.
if(RAVELIN_LIBARCHIVE_FOUND OR LibArchive_FOUND)
  add_library(ravelin_libarchive INTERFACE)
  if(RAVELIN_LIBARCHIVE_FOUND)
    target_link_libraries(ravelin_libarchive INTERFACE PkgConfig::RAVELIN_LIBARCHIVE)
  else()
    target_link_libraries(ravelin_libarchive INTERFACE LibArchive::LibArchive)
  endif()
  target_compile_definitions(ravelin_libarchive INTERFACE RAVELIN_HAVE_LIBARCHIVE=1)
  target_link_libraries(ravelin_cli PUBLIC ravelin_libarchive)
else()
  message(STATUS "ravelin-extract: libarchive not found; compressed files, archives and office documents left out")
endif()
if(RAVELIN_GMIME_FOUND)
  add_library(ravelin_gmime INTERFACE)
  target_link_libraries(ravelin_gmime INTERFACE PkgConfig::RAVELIN_GMIME)
  target_compile_definitions(ravelin_gmime INTERFACE RAVELIN_HAVE_GMIME=1)
  target_link_libraries(ravelin_cli PRIVATE ravelin_gmime)
  target_compile_definitions(ravelin_cli PUBLIC RAVELIN_HAVE_GMIME=1)
else()
  message(STATUS "ravelin-extract: GMime 3 not found; mail files left out")
endif()
find_package(Threads REQUIRED)
target_link_libraries(ravelin_cli PUBLIC Threads::Threads)

add_executable(ravelin-extract cli/main.cpp)
target_link_libraries(ravelin-extract PRIVATE ravelin_cli ravelin_warnings)
