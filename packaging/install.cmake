# What `cmake --install` puts in place, and the .deb that CPack makes of it.
include(GNUInstallDirs)
set(FH_APP_ID com.fivehundred.game)
set(FH_INSTALL_ASSETS ${CMAKE_INSTALL_DATADIR}/fivehundred)  # the executable finds it at ../share/fivehundred

# The man page is made from the executable's own --help.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/fivehundred.6
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/make_manpage.py $<TARGET_FILE:fivehundred>
          ${PROJECT_VERSION} ${PROJECT_BINARY_DIR}/fivehundred.6
  DEPENDS fivehundred ${PROJECT_SOURCE_DIR}/tools/make_manpage.py VERBATIM)
add_custom_target(fh_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/fivehundred.6)
configure_file(${PROJECT_SOURCE_DIR}/packaging/${FH_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${FH_APP_ID}.metainfo.xml @ONLY)

install(TARGETS fivehundred RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${FH_INSTALL_ASSETS}
        PATTERN config.json EXCLUDE PATTERN icons EXCLUDE)
install(FILES ${FH_BUILD_ASSETS}/config.json DESTINATION ${FH_INSTALL_ASSETS})
foreach(size 16 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/${size}x${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${FH_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ${FH_APP_ID}.png)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${FH_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_BINARY_DIR}/${FH_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_BINARY_DIR}/fivehundred.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

set(CPACK_PACKAGE_NAME fivehundred)
set(CPACK_PACKAGE_VENDOR "Five Hundred Games")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The card game Five Hundred against three robots")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Five Hundred Games <games@fivehundred.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The linked libraries come from dpkg-shlibdeps; these are opened at run time (SDL_mixer, SDL_image,
# libcurl) or run (xdg-open, for addresses), which it cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0, libsdl2-image-2.0-0, libcurl4, xdg-utils")
include(CPack)
