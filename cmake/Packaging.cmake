# Installs VornChart, the dbengine tool, the desktop entry, the icons, the manual pages,
# the copyright file and the changelog in their standard places, and packs them as a
# Debian package: cmake --install / cpack -G DEB.
include(GNUInstallDirs)

set(VORN_PACKAGE_MAINTAINER "The VornChart developers <vornchart@vornchart.invalid>"
    CACHE STRING "Maintainer field of the Debian package, \"Name <address>\"")

# The icon is kept as a 32x32 XPM picture (it is compiled into the program as it stands);
# the icon theme wants PNG files at its usual sizes, so the build writes them from it.
set(VORN_ICON_SIZES 16 32 48 64 128 256)
set(VORN_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
add_executable(IconToPng ${PROJECT_SOURCE_DIR}/resources/IconToPng.cpp)
target_include_directories(IconToPng PRIVATE ${PROJECT_SOURCE_DIR}/resources)
target_link_libraries(IconToPng PRIVATE Qt6::Gui)
set(VORN_ICON_PNGS)
foreach(size ${VORN_ICON_SIZES})
    list(APPEND VORN_ICON_PNGS ${VORN_ICON_DIR}/${size}x${size}/apps/vornchart.png)
endforeach()
add_custom_command(
    OUTPUT ${VORN_ICON_PNGS}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:IconToPng> ${VORN_ICON_DIR} ${VORN_ICON_SIZES}
    DEPENDS IconToPng ${PROJECT_SOURCE_DIR}/resources/MAINICON.xpm
    COMMENT "Writing the main icon as PNG files")

# Debian wants the manual pages and the changelog compressed with gzip at its highest
# level; -n leaves out the time stamp so that the package builds reproducibly.
find_program(VORN_GZIP gzip REQUIRED)
set(VORN_DOC_DIR ${PROJECT_SOURCE_DIR}/doc)
set(VORN_COMPRESSED)
foreach(document dbengine.1 VornChart.1 changelog)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/doc/${document}.gz)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/doc
        COMMAND ${VORN_GZIP} -9nc ${VORN_DOC_DIR}/${document} > ${compressed}
        DEPENDS ${VORN_DOC_DIR}/${document}
        COMMENT "Compressing ${document}")
    list(APPEND VORN_COMPRESSED ${compressed})
endforeach()
add_custom_target(vornchart_package_files ALL DEPENDS ${VORN_ICON_PNGS} ${VORN_COMPRESSED})

if(TARGET VornChart)
    install(TARGETS VornChart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET dbengine)
    install(TARGETS dbengine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/Vorn2002.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${VORN_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/dbengine.1.gz ${CMAKE_CURRENT_BINARY_DIR}/doc/VornChart.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's documentation folder is named after the package, not the project.
install(FILES ${VORN_DOC_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vornchart)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornchart)
set(CPACK_PACKAGE_VENDOR "VornChart")
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monitor of the record counts of three Paradox tables")
# CPack indents each line of the description; the lines stay under 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "VornChart shows, every 1500 ms, how many records three Paradox tables of\n"
    "the database alias Vorn2002 hold, as three bar gauges on one common\n"
    "scale with their percentages and exact counts. It only reads the tables,\n"
    "which other programs keep appending to, and shows every failure in one\n"
    "error box while it carries on.\n"
    "\n"
    "The package also holds dbengine, the command-line tool that edits the\n"
    "alias file and counts tables exactly as the monitor does.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# The face the window was designed for, which it uses when installed; and unixODBC's driver
# manager, which the engine loads only for an ODBC alias, with the drivers it was tried on.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libodbc2, odbc-mariadb, libsqliteodbc")
# The libraries come from the binaries' own needs where the Debian tool is there; the face
# the window falls back to, and libpq, which the engine loads only for a server database,
# are named explicitly, since no binary links them.
find_program(VORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpq5, fonts-dejavu-core")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libxcb1, libpq5, fonts-dejavu-core")
endif()
include(CPack)
