# Install rules and the Debian package (make package).
#
# The program and its help live together in a private folder, because the Help
# command looks for Help.chm beside the executable; bin/ravelin is a link to it (the
# program folder is where the executable really is, links resolved).
# ravelin-extract goes to bin/ with its man page, its modules to the private folder.
include(GNUInstallDirs)

set(install_staging ${CMAKE_BINARY_DIR}/install-staging)

if(TARGET ravelin)
  install(TARGETS ravelin RUNTIME DESTINATION ${RAVELIN_INSTALL_PRIVATE_DIR})
  if(TARGET ravelin_help)
    get_target_property(help_file ravelin_help HELP_FILE)
    install(FILES ${help_file} DESTINATION ${RAVELIN_INSTALL_PRIVATE_DIR})
  endif()
  file(MAKE_DIRECTORY ${install_staging})
  file(CREATE_LINK ../${RAVELIN_INSTALL_PRIVATE_DIR}/ravelin ${install_staging}/ravelin SYMBOLIC)
  install(FILES ${install_staging}/ravelin DESTINATION ${CMAKE_INSTALL_BINDIR})

  configure_file(cmake/install/ravelin.desktop.in ${install_staging}/ravelin.desktop @ONLY)
  install(FILES ${install_staging}/ravelin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The icon theme's sizes, rendered from the program's own SVG icon at build time.
  set(icon_svg ${CMAKE_SOURCE_DIR}/gui/common/icons/ravelin.svg)
  if(EXISTS ${icon_svg})
    include(${CMAKE_SOURCE_DIR}/cmake/RenderIcons.cmake)
    set(icon_sizes 16 22 24 32 48 64 128 256)
    ravelin_render_svg(${icon_svg} ${install_staging}/icons icon_pngs SIZES ${icon_sizes})
    add_custom_target(ravelin_icons ALL DEPENDS ${icon_pngs})
    set(icon_dir ${install_staging}/icons)
    foreach(size ${icon_sizes})
      install(FILES ${icon_dir}/${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        RENAME ravelin.png)
    endforeach()
    install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  endif()
endif()

if(TARGET ravelin-extract)
  install(TARGETS ravelin-extract RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(RAVELIN_EXTRACT_MODULES)
    install(TARGETS ${RAVELIN_EXTRACT_MODULES} LIBRARY DESTINATION ${RAVELIN_INSTALL_PRIVATE_DIR})
  endif()
  configure_file(cmake/install/ravelin-extract.1.in ${install_staging}/ravelin-extract.1 @ONLY)
  find_program(RAVELIN_GZIP gzip)
  if(RAVELIN_GZIP)
    add_custom_command(OUTPUT ${install_staging}/ravelin-extract.1.gz
      COMMAND ${RAVELIN_GZIP} -n -9 -c ${install_staging}/ravelin-extract.1 > ${install_staging}/ravelin-extract.1.gz
      DEPENDS ${install_staging}/ravelin-extract.1
      VERBATIM)
    add_custom_target(ravelin_manpage ALL DEPENDS ${install_staging}/ravelin-extract.1.gz)
    install(FILES ${install_staging}/ravelin-extract.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${install_staging}/ravelin-extract.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

# The licence, as Debian packages state it.
install(FILES cmake/install/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ravelin)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

# The Debian package. Library dependencies are computed by dpkg-shlibdeps; what Qt
# loads as plugins (the X11 platform), Qt's Russian texts and the
# openers of links, mail and the help file are named here, since no linked library
# reveals them. A CHM viewer is recommended, so that a default install opens the help.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ravelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Ravelin)
set(CPACK_PACKAGE_CONTACT "Ravelin support <${RAVELIN_SUPPORT_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collects e-mail addresses from documents and web pages")
set(CPACK_PACKAGE_DESCRIPTION
  "Ravelin collects e-mail addresses from a document, every document of a folder, one web page or every page of a list of links, shows them without repeats and saves them as a plain list or a small HTML page. Its interface is in Russian. The package also holds ravelin-extract, a command-line tool with the same matcher.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${RAVELIN_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, fonts-dejavu-core, xchm | kchmviewer")
include(CPack)
