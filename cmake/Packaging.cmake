# Installs VornChart, the dbengine tool, the desktop entry and the main icon in their
# standard places, and packs them as a Debian package: cmake --install / cpack -G DEB.
include(GNUInstallDirs)

# The icon is kept as an XPM picture (it is compiled into the program as it stands); the
# icon theme wants PNG, so the build writes one from the same picture.
add_executable(IconToPng ${PROJECT_SOURCE_DIR}/resources/IconToPng.cpp)
target_include_directories(IconToPng PRIVATE ${PROJECT_SOURCE_DIR}/resources)
target_link_libraries(IconToPng PRIVATE Qt6::Gui)
set(VORN_ICON_PNG ${CMAKE_CURRENT_BINARY_DIR}/vornchart.png)
add_custom_command(
    OUTPUT ${VORN_ICON_PNG}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:IconToPng> ${VORN_ICON_PNG}
    DEPENDS IconToPng ${PROJECT_SOURCE_DIR}/resources/MAINICON.xpm
    COMMENT "Writing the main icon as PNG")
add_custom_target(vornchart_icon ALL DEPENDS ${VORN_ICON_PNG})

if(TARGET VornChart)
    install(TARGETS VornChart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET dbengine)
    install(TARGETS dbengine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/Vorn2002.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORN_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornchart)
set(CPACK_PACKAGE_VENDOR "VornChart")
set(CPACK_PACKAGE_CONTACT "VornChart developers <vornchart@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Monitor of the record counts of three Paradox tables")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorn2002 shows, every 1500 ms, how many records three Paradox tables hold, as three bar gauges on one common scale with their counts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)
# The libraries come from the binaries' own needs where the Debian tool is there; the face
# the window falls back to is named explicitly, since no binary links it.
find_program(VORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), fonts-dejavu-core")
endif()
include(CPack)
