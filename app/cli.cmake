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

set(RAVELIN_HAVE_LIBARCHIVE OFF)
if(RAVELIN_LIBARCHIVE_FOUND OR LibArchive_FOUND)
  set(RAVELIN_HAVE_LIBARCHIVE ON)
else()
  message(STATUS "ravelin-extract: libarchive not found; compressed files, archives and office documents left out")
endif()
if(NOT RAVELIN_GMIME_FOUND)
  message(STATUS "ravelin-extract: GMime 3 not found; mail files left out")
endif()

# Everything but the glue to the libraries of archives and mail (objects, so that the
# glue and the code it calls back into can sit in one library below).
add_library(ravelin_cli_core OBJECT
  cli/CliOptions.h cli/CliOptions.cpp
  cli/FileAccess.h cli/FileAccess.cpp
  cli/InputWalk.h cli/InputWalk.cpp
  cli/UnitResult.h
  cli/AddressScanner.h cli/AddressScanner.cpp
  cli/DocumentReader.h cli/DocumentReader.cpp
  cli/Formats.h
  cli/Report.h cli/Report.cpp
  cli/Pipeline.h cli/Pipeline.cpp
  cli/Utf8CommandLine.h
)
# Arguments and file names in UTF-8 on every system, one file per system.
if(WIN32)
  target_sources(ravelin_cli_core PRIVATE cli/Utf8CommandLine_win.cpp)
else()
  target_sources(ravelin_cli_core PRIVATE cli/Utf8CommandLine_posix.cpp)
endif()
target_include_directories(ravelin_cli_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/cli)
# Free of Qt, so that the tool starts without loading it (about half of its start-up);
# on Windows, names pass through Qt's UTF-16.
target_link_libraries(ravelin_cli_core PUBLIC ravelin_matcher ravelin_utf8 ravelin_memory ravelin_product
  PRIVATE ravelin_warnings)
if(WIN32)
  target_link_libraries(ravelin_cli_core PUBLIC Qt6::Core)
endif()
if(RAVELIN_HAVE_LIBARCHIVE)
  target_compile_definitions(ravelin_cli_core PUBLIC RAVELIN_HAVE_LIBARCHIVE=1)
endif()
if(RAVELIN_GMIME_FOUND)
  target_compile_definitions(ravelin_cli_core PUBLIC RAVELIN_HAVE_GMIME=1)
endif()
find_package(Threads REQUIRED)
target_link_libraries(ravelin_cli_core PUBLIC Threads::Threads)

# ravelin_libarchive and ravelin_gmime exist only when the library does; the tests,
# benchmarks and fuzz targets that need one ask for the target.
if(RAVELIN_HAVE_LIBARCHIVE)
  add_library(ravelin_libarchive INTERFACE)
  if(RAVELIN_LIBARCHIVE_FOUND)
    target_link_libraries(ravelin_libarchive INTERFACE PkgConfig::RAVELIN_LIBARCHIVE)
  else()
    target_link_libraries(ravelin_libarchive INTERFACE LibArchive::LibArchive)
  endif()
  target_compile_definitions(ravelin_libarchive INTERFACE RAVELIN_HAVE_LIBARCHIVE=1)
endif()
if(RAVELIN_GMIME_FOUND)
  add_library(ravelin_gmime INTERFACE)
  target_link_libraries(ravelin_gmime INTERFACE PkgConfig::RAVELIN_GMIME)
  target_compile_definitions(ravelin_gmime INTERFACE RAVELIN_HAVE_GMIME=1)
endif()

# The glue, each file with the library it needs (or the stand-ins saying the build
# cannot read such files); GLib names fields after Qt's keywords.
set(ravelin_cli_archives_glue cli/ArchiveReader.cpp cli/OfficeText.h cli/OfficeText.cpp)
set(ravelin_cli_mail_glue cli/MailReader.cpp)
set(ravelin_cli_rtf_glue cli/RtfText.cpp)
function(ravelin_cli_glue target)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_link_libraries(${target} PRIVATE Qt6::Core)
  if("rtf" IN_LIST ARGN)
    target_link_libraries(${target} PRIVATE ravelin_intake)
  endif()
  if(RAVELIN_HAVE_LIBARCHIVE AND "archives" IN_LIST ARGN)
    target_link_libraries(${target} PRIVATE ravelin_libarchive)
  endif()
  if(RAVELIN_GMIME_FOUND AND "mail" IN_LIST ARGN)
    target_link_libraries(${target} PRIVATE ravelin_gmime)
  endif()
endfunction()

# The whole tool as one library, the glue linked in: the tests, benchmarks and fuzz
# targets call into it directly.
add_library(ravelin_cli STATIC ${ravelin_cli_archives_glue} ${ravelin_cli_mail_glue} ${ravelin_cli_rtf_glue})
target_link_libraries(ravelin_cli PUBLIC ravelin_cli_core ravelin_extraction Qt6::Core PRIVATE ravelin_warnings)
ravelin_cli_glue(ravelin_cli archives mail rtf)

# ravelin-extract. On Linux the glue goes into modules loaded on first need, beside the
# program in a build and in the program folder once installed; the modules take the
# tool's own code from the program, which exports it.
set(RAVELIN_EXTRACT_BUILD "${PROJECT_VERSION} ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_executable(ravelin-extract cli/main.cpp cli/FormatModules.cpp)
  target_link_libraries(ravelin-extract PRIVATE ravelin_cli_core ${CMAKE_DL_LIBS} ravelin_warnings)
  set_target_properties(ravelin-extract PROPERTIES ENABLE_EXPORTS ON)
  file(RELATIVE_PATH module_dir /usr/${CMAKE_INSTALL_BINDIR} /usr/${RAVELIN_INSTALL_PRIVATE_DIR})
  target_compile_definitions(ravelin-extract PRIVATE
    RAVELIN_EXTRACT_BUILD="${RAVELIN_EXTRACT_BUILD}"
    RAVELIN_EXTRACT_MODULE_DIR="${module_dir}"
    RAVELIN_EXTRACT_ARCHIVES_MODULE="ravelin-extract-archives.so"
    RAVELIN_EXTRACT_MAIL_MODULE="ravelin-extract-mail.so"
    RAVELIN_EXTRACT_RTF_MODULE="ravelin-extract-rtf.so")
  set(RAVELIN_EXTRACT_MODULES)
  foreach(kind archives mail rtf)
    if((kind STREQUAL "archives" AND NOT RAVELIN_HAVE_LIBARCHIVE) OR (kind STREQUAL "mail" AND NOT RAVELIN_GMIME_FOUND))
      continue()
    endif()
    set(module ravelin-extract-${kind})
    string(TOUPPER ${kind} upper)
    add_library(${module} MODULE ${ravelin_cli_${kind}_glue} cli/FormatModuleEntry.cpp)
    set_target_properties(${module} PROPERTIES PREFIX "" SUFFIX ".so")
    target_include_directories(${module} PRIVATE
      $<TARGET_PROPERTY:ravelin_cli_core,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:ravelin_matcher,INTERFACE_INCLUDE_DIRECTORIES>
      ${CMAKE_BINARY_DIR}/generated)
    target_compile_definitions(${module} PRIVATE
      $<TARGET_PROPERTY:ravelin_cli_core,INTERFACE_COMPILE_DEFINITIONS>
      RAVELIN_MODULE_${upper}=1 RAVELIN_EXTRACT_BUILD="${RAVELIN_EXTRACT_BUILD}")
    target_link_libraries(${module} PRIVATE ravelin_warnings)
    ravelin_cli_glue(${module} ${kind})
    # Only the entry is exported (and the classes' type information, shared with the
    # program so that its exceptions are caught there), so that the module's readers
    # never stand in for the program's functions of the same name.
    target_link_options(${module} PRIVATE
      -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cli/FormatModule.map)
    set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/FormatModule.map)
    add_dependencies(ravelin-extract ${module})
    list(APPEND RAVELIN_EXTRACT_MODULES ${module})
  endforeach()
  set(RAVELIN_EXTRACT_MODULES ${RAVELIN_EXTRACT_MODULES} PARENT_SCOPE)
else()
  add_executable(ravelin-extract cli/main.cpp)
  target_link_libraries(ravelin-extract PRIVATE ravelin_cli ravelin_warnings)
endif()
