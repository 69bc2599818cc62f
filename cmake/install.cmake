# Installing the game like a desktop program, and the Debian package made from the same rules:
#   cmake --install build --prefix P      (DESTDIR honoured)
#   cd build && cpack -G DEB
# Only the game, its data, its menu entry, icons, metainfo, manual page and pictures go in;
# nothing of the tests, benchmarks or tools.
include(GNUInstallDirs)

include(${CMAKE_CURRENT_LIST_DIR}/version.cmake)

# AppStream wants a reverse domain name; the game has no domain, and .invalid is the name
# reserved for exactly that, so the id claims nobody's.
set(PLONKO_APP_ID invalid.plonko.plonko)
set(PLONKO_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/plonko)

# The icons, drawn by the data generator from the game's own look.
set(PLONKO_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(PLONKO_ICON_STAMP ${PLONKO_ICON_DIR}/.generated)
add_custom_command(
  OUTPUT ${PLONKO_ICON_STAMP}
  COMMAND $<TARGET_FILE:plonko_assetgen> --icons ${PLONKO_ICON_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PLONKO_ICON_STAMP}
  DEPENDS plonko_assetgen
  COMMENT "Drawing the desktop icons in ${PLONKO_ICON_DIR}"
  VERBATIM)
add_custom_target(plonko_icons ALL DEPENDS ${PLONKO_ICON_STAMP})

install(TARGETS plonko RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program looks for its data in ../share/plonko beside itself.
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${PLONKO_SHARE_DIR}
        PATTERN .generated EXCLUDE)
file(GLOB PLONKO_SCREENSHOTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.png)
install(FILES ${PLONKO_SCREENSHOTS} DESTINATION ${PLONKO_SHARE_DIR}/screenshots)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/plonko.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PLONKO_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        PATTERN .generated EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/docs/plonko.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The metainfo names the folder the pictures went to, which is known only when installing
# (--prefix may differ from the configured prefix), so it is written then, straight into
# the destination: two installs at once never share a file in the build tree.
install(CODE "
  set(PLONKO_APP_ID ${PLONKO_APP_ID})
  set(PLONKO_SCREENSHOT_DIR \"\${CMAKE_INSTALL_PREFIX}/${PLONKO_SHARE_DIR}/screenshots\")
  set(metainfo \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/metainfo/${PLONKO_APP_ID}.metainfo.xml\")
  message(STATUS \"Installing: \${metainfo}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/plonko.metainfo.xml.in\" \"\${metainfo}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${metainfo}\")
")

set(CPACK_PACKAGE_NAME plonko)
set(CPACK_PACKAGE_VERSION ${PLONKO_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small 3D kart racer against seven computer drivers")
set(CPACK_PACKAGE_DESCRIPTION
    "You against seven computer drivers, three laps of one of five island courses, in a\n flat-shaded low-poly world. Keyboard, mouse or game controller; window or full screen.")
set(CPACK_PACKAGE_CONTACT "the plonko developers")
# The metainfo is written by install(CODE), which must see /usr as the prefix and the staging
# folder as DESTDIR, as a packager's own install would; without SET_DESTDIR the prefix it saw
# would be the staging folder itself.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# dpkg-shlibdeps works the runtime packages (SDL2, libpng, libsquish, ...) out of the program
# itself, so the list stays right whatever the build links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)

if(TARGET test_install)
  add_dependencies(test_install plonko_data plonko_icons)
  target_compile_definitions(test_install PRIVATE
    PLONKO_CMAKE="${CMAKE_COMMAND}"
    PLONKO_CPACK="${CMAKE_CPACK_COMMAND}"
    PLONKO_APP_ID="${PLONKO_APP_ID}"
    PLONKO_VERSION="${PLONKO_VERSION}")
endif()
