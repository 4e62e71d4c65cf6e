# What `cmake --install` puts where, and the .deb packages CPack makes of it
# (scripts/package): the app (quorvia) and the reference service
# (quorvia-service), each with its copyright and changelog; the app with its
# desktop entry, AppStream metainfo and icons in the hicolor theme. The
# packages' dependencies come from the shared libraries the programs link
# (dpkg-shlibdeps), plus the font the app draws its text with.
include(GNUInstallDirs)
set(QUORVIA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# The icons, drawn by the artwork generator: 48 to 512 pixels and an SVG.
set(QUORVIA_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(QUORVIA_ICON_SVG ${QUORVIA_ICON_DIR}/scalable/apps/quorvia.svg)
add_custom_command(
  OUTPUT ${QUORVIA_ICON_SVG}
  COMMAND quorvia-assets --icons ${QUORVIA_ICON_DIR}
  DEPENDS quorvia-assets
  COMMENT "Drawing the app's icons"
  VERBATIM)
# The changelog as Debian keeps it: gzip at its best, without a time stamp.
set(QUORVIA_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${QUORVIA_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n -c '${QUORVIA_PACKAGING_DIR}/changelog' > '${QUORVIA_CHANGELOG_GZ}'"
  DEPENDS ${QUORVIA_PACKAGING_DIR}/changelog
  VERBATIM)
# The manual pages, compressed the same way.
set(QUORVIA_MAN_PAGES)
foreach(page quorvia quorvia-service)
  set(gz ${CMAKE_BINARY_DIR}/packaging/${page}.1.gz)
  add_custom_command(
    OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND sh -c "gzip -9n -c '${QUORVIA_PACKAGING_DIR}/${page}.1' > '${gz}'"
    DEPENDS ${QUORVIA_PACKAGING_DIR}/${page}.1
    VERBATIM)
  list(APPEND QUORVIA_MAN_PAGES ${gz})
endforeach()
add_custom_target(quorvia_package_files ALL DEPENDS ${QUORVIA_ICON_SVG} ${QUORVIA_CHANGELOG_GZ}
                                                    ${QUORVIA_MAN_PAGES})

if(NOT TARGET quorvia)
  return()
endif()
install(TARGETS quorvia RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
install(FILES ${QUORVIA_PACKAGING_DIR}/quorvia.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT app)
install(FILES ${QUORVIA_PACKAGING_DIR}/com.quorvia.app.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)
install(DIRECTORY ${QUORVIA_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor
        COMPONENT app)
install(FILES ${QUORVIA_PACKAGING_DIR}/copyright ${QUORVIA_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvia COMPONENT app)
install(FILES ${CMAKE_BINARY_DIR}/packaging/quorvia.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT app)
if(TARGET quorvia-service)
  install(TARGETS quorvia-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
  install(FILES ${QUORVIA_PACKAGING_DIR}/copyright ${QUORVIA_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvia-service COMPONENT service)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/quorvia-service.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT service)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvia)
set(CPACK_PACKAGE_VENDOR Quorvia)
set(CPACK_PACKAGE_CONTACT "Quorvia <packages@quorvia.example.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quorvia.example.com/)
set(CPACK_DEBIAN_APP_PACKAGE_NAME quorvia)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION education)
# The text is drawn in Noto Sans CJK, found through fontconfig.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "fonts-noto-cjk, fontconfig")
set(CPACK_DEBIAN_APP_DESCRIPTION
    "student app of a tutoring service (岚栖语坊)
Students sign in, see their coming and past lessons, download and use the
courseware of each lesson (slide decks page by page, lesson recordings),
get reminded before a lesson, register and keep their settings. Made for
Linux phones (Phosh, Plasma Mobile) and desktops; its interface is Chinese.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME quorvia-service)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVICE_DESCRIPTION
    "reference tutoring service for the Quorvia app
A small HTTP service that speaks what the Quorvia app expects of its
tutoring service: sign-in with the lesson feed, the update document, usage
records, registration and the courseware files, on generated demo data.
It listens on 127.0.0.1 by default; for demos and tests.")
include(CPack)
