# Windows only: each program carries a manifest, a version resource and the program its
# icon. The manifest makes UTF-8 the programs' code page, so that file names given on the
# command line and opened through the C library keep their Cyrillic letters on the way to
# the system. The version resource is what Explorer's Properties -> Details shows.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

set(win_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(RC_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/windows/ravelin.manifest)
# Also the installer's (scripts/package-windows reads it from the cache).
set(RAVELIN_COPYRIGHT "© 2026 Разработчики Ravelin. Лицензия: GPL-3.0-or-later" CACHE INTERNAL "")

if(TARGET ravelin)
  include(${PROJECT_SOURCE_DIR}/cmake/RenderIcons.cmake)
  find_program(RAVELIN_ICOTOOL icotool REQUIRED)
  ravelin_render_svg(${PROJECT_SOURCE_DIR}/gui/common/icons/ravelin.svg ${win_dir}/icon ico_pngs SIZES 16 24 32 48 64 256)
  add_custom_command(OUTPUT ${win_dir}/ravelin.ico
    COMMAND ${RAVELIN_ICOTOOL} -c -o ${win_dir}/ravelin.ico ${ico_pngs}
    DEPENDS ${ico_pngs}
    VERBATIM)
  set(RC_ICON_LINE "1 ICON \"${win_dir}/ravelin.ico\"")
  set(RC_NAME ravelin)
  set(RC_DESCRIPTION "Ravelin: сбор адресов электронной почты из текста")
  configure_file(windows/program.rc.in ${win_dir}/ravelin.rc @ONLY)
  set_source_files_properties(${win_dir}/ravelin.rc PROPERTIES OBJECT_DEPENDS "${win_dir}/ravelin.ico;${RC_MANIFEST}")
  target_sources(ravelin PRIVATE ${win_dir}/ravelin.rc)
endif()

if(TARGET ravelin-extract)
  set(RC_ICON_LINE "")
  set(RC_NAME ravelin-extract)
  set(RC_DESCRIPTION "Ravelin: адреса электронной почты из файлов, папок и архивов (командная строка)")
  configure_file(windows/program.rc.in ${win_dir}/ravelin-extract.rc @ONLY)
  set_source_files_properties(${win_dir}/ravelin-extract.rc PROPERTIES OBJECT_DEPENDS ${RC_MANIFEST})
  target_sources(ravelin-extract PRIVATE ${win_dir}/ravelin-extract.rc)
endif()
