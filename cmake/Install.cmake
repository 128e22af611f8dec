# Installation as a desktop program (cmake --install) and the Debian package (cpack -G DEB):
#   bin/terminus                                  the program
#   share/terminus/                               the assets, with the fonts' lookup settings Fonts/Fonts.json
#   share/applications/<id>.desktop               the desktop entry
#   share/icons/hicolor/{scalable,NxN}/apps/      the icon, as SVG and as PNGs rendered from it at build time
#   share/metainfo/<id>.metainfo.xml              the AppStream metadata
#   share/man/man6/terminus.6.gz                  the manual page, made from --help
# The installed program finds its assets from its own folder (<prefix>/bin/../share/terminus).
include(GNUInstallDirs)

set(TERMINUS_APP_ID "org.terminusgame.Terminus" CACHE STRING "Reverse-DNS id of the desktop entry, the icon and the AppStream metadata")
set(TERMINUS_RELEASE_DATE "2026-12-25" CACHE STRING "Date of the release named by PROJECT_VERSION (AppStream)")
set(TERMINUS_MAINTAINER "Terminus developers <terminus@localhost>" CACHE STRING "Maintainer field of the Debian package")
set(TERMINUS_ICON_SIZES 16 24 32 48 64 128 256 512)

foreach(tool rsvg-convert help2man gzip)
  string(REPLACE "-" "_" var "${tool}")
  string(TOUPPER "TERMINUS_${var}" var)
  find_program(${var} ${tool})
  if(NOT ${var})
    message(FATAL_ERROR "${tool} is missing: run scripts/setup.sh (it installs librsvg2-bin, help2man and gzip)")
  endif()
endforeach()

set(TERMINUS_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(TERMINUS_ICON_SVG ${CMAKE_SOURCE_DIR}/packaging/terminus.svg)
configure_file(${CMAKE_SOURCE_DIR}/packaging/terminus.desktop.in ${TERMINUS_PACKAGING_OUT}/${TERMINUS_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/terminus.metainfo.xml.in ${TERMINUS_PACKAGING_OUT}/${TERMINUS_APP_ID}.metainfo.xml @ONLY)

set(TERMINUS_PACKAGING_FILES)
foreach(size ${TERMINUS_ICON_SIZES})
  set(png ${TERMINUS_PACKAGING_OUT}/icons/${size}x${size}/${TERMINUS_APP_ID}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TERMINUS_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND ${TERMINUS_RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png} ${TERMINUS_ICON_SVG}
    DEPENDS ${TERMINUS_ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
  list(APPEND TERMINUS_PACKAGING_FILES ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page comes from the program's own --help and --version.
set(TERMINUS_MAN ${TERMINUS_PACKAGING_OUT}/terminus.6)
add_custom_command(OUTPUT ${TERMINUS_MAN}.gz
  COMMAND ${TERMINUS_HELP2MAN} --no-info --section=6 --source=Terminus
          "--name=an idle tycoon game about running a passenger transport station" --output=${TERMINUS_MAN} $<TARGET_FILE:terminus>
  COMMAND ${TERMINUS_GZIP} -9 -n -f ${TERMINUS_MAN}
  DEPENDS terminus
  COMMENT "Writing the manual page from terminus --help" VERBATIM)
list(APPEND TERMINUS_PACKAGING_FILES ${TERMINUS_MAN}.gz)
add_custom_target(terminus_packaging ALL DEPENDS ${TERMINUS_PACKAGING_FILES})

install(TARGETS terminus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/terminus)
install(FILES ${TERMINUS_PACKAGING_OUT}/${TERMINUS_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TERMINUS_PACKAGING_OUT}/${TERMINUS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TERMINUS_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${TERMINUS_APP_ID}.svg)
install(FILES ${TERMINUS_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The Debian package: the runtime libraries come from dpkg-shlibdeps; the fonts are found by path, so
# their packages are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME terminus)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "idle tycoon game about running a passenger transport station")
set(CPACK_PACKAGE_DESCRIPTION "Passengers arrive by taxi and subway, pass security, shop, queue for tickets and board eleven kinds of vehicles; build and upgrade the facilities, hire managers, collect offline earnings and complete task groups.")
set(CPACK_PACKAGE_CONTACT "${TERMINUS_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-wqy-microhei, fonts-font-awesome")
include(CPack)
