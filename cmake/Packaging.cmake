# Installs the two programs in their standard places and packs them, as Debian packages,
# from one build (cmake --install / cpack -G DEB). Every install rule names its component,
# and each component is a binary package of its own:
#   dbengine   the command-line tool, its manual page, copyright and changelog, the
#              exporter's systemd unit with its maintainer scripts, and the alerting
#              rules and dashboard for Prometheus and Grafana; no Qt
#   vornchart  the window, its desktop entry, icons, AppStream metadata and manual page
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake)

# The folders an install makes are 0755 whatever the umask of the one who builds, so that
# the packages do not change with it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(VORN_PACKAGE_MAINTAINER "The VornChart developers <vornchart@vornchart.invalid>"
    CACHE STRING "Maintainer field of the Debian packages, \"Name <address>\"")
# The project owns no domain; its AppStream id, like its Maintainer address, lies under
# the reserved .invalid name until it has one.
set(VORN_APPSTREAM_ID invalid.vornchart.vornchart)

# The icon theme's pictures are rendered at each size from one drawing, by librsvg, and
# the drawing itself is the theme's scalable icon.
find_program(VORN_RSVG_CONVERT rsvg-convert REQUIRED)
set(VORN_ICON ${PROJECT_SOURCE_DIR}/resources/vornchart.svg)
set(VORN_ICON_DIR ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(VORN_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256)
    set(folder ${VORN_ICON_DIR}/${size}x${size}/apps)
    add_custom_command(
        OUTPUT ${folder}/vornchart.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${VORN_RSVG_CONVERT} --width=${size} --height=${size} --output=${folder}/vornchart.png ${VORN_ICON}
        DEPENDS ${VORN_ICON}
        COMMENT "Rendering the ${size}-pixel icon")
    list(APPEND VORN_ICON_PNGS ${folder}/vornchart.png)
endforeach()

# Debian wants the manual pages and the changelog compressed with gzip at its highest
# level; -n leaves out the name and time stamp, so that the package builds reproducibly.
find_program(VORN_GZIP gzip REQUIRED)
set(VORN_DOC_DIR ${PROJECT_SOURCE_DIR}/doc)
set(VORN_BUILT_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)
set(VORN_COMPRESSED)
foreach(document dbengine.1 VornChart.1 changelog)
    set(compressed ${VORN_BUILT_DOC_DIR}/${document}.gz)
    add_custom_command(
        OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VORN_BUILT_DOC_DIR}
        COMMAND ${VORN_GZIP} -9nc ${VORN_DOC_DIR}/${document} > ${compressed}
        DEPENDS ${VORN_DOC_DIR}/${document}
        COMMENT "Compressing ${document}")
    list(APPEND VORN_COMPRESSED ${compressed})
endforeach()

# The AppStream metadata takes its version and date from the changelog's newest entry.
set(VORN_METAINFO ${VORN_BUILT_DOC_DIR}/${VORN_APPSTREAM_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/vornchart.metainfo.xml.in ${VORN_METAINFO} @ONLY)
add_custom_target(vornchart_package_files ALL DEPENDS ${VORN_ICON_PNGS} ${VORN_COMPRESSED})

# Installs a program into its package. An install that strips (cpack, cmake --install
# --strip) also drops the compilers' .comment notes, as Debian's own packaging does.
function(vorn_install_program target component)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"${installed}\"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endfunction()

# Each package's copyright file names the libraries its program links and those it loads
# when an alias first needs them, with their licences; Package.Contents checks that it
# names every library the installed program links. The lines after the first are indented
# by one space, as a field's continuation lines are.
string(CONCAT VORN_COPYRIGHT_COMMON
    "\n None of these libraries is copied into this package: each comes from\n"
    " its own Debian package. pxlib (GPL-2+) is used only by the test suites\n"
    " and the demo's table writer, to write tables the way another program\n"
    " would; it is not linked into VornChart or dbengine, and nothing built\n"
    " from it is part of this package.")
string(CONCAT VORN_DBENGINE_COPYRIGHT
    "dbengine links, dynamically and as the package's Depends name\n"
    " them: GNU libmicrohttpd (LGPL-2.1+) and GnuTLS's libgnutls (LGPL-2.1+) for\n"
    " its HTTP and TLS, libxcrypt's libcrypt (LGPL-2.1+) for bcrypt,\n"
    " prometheus-cpp's libprometheus-cpp-core (Expat) and libyaml-cpp (Expat),\n"
    " the GNU C library's libc (LGPL-2.1+) and GCC's libstdc++ and libgcc_s\n"
    " (GPL-3+ with the GCC Runtime Library Exception). It does not link Qt.\n"
    " It loads PostgreSQL's libpq (PostgreSQL licence) and unixODBC's libodbc\n"
    " (LGPL-2.1+) at run time, only when a server or ODBC alias is first\n"
    " opened; the package recommends them (libpq5, libodbc2), and the ODBC\n"
    " drivers that unixODBC loads are the host's own."
    "${VORN_COPYRIGHT_COMMON}")
string(CONCAT VORN_VORNCHART_COPYRIGHT
    "VornChart links, dynamically and as the package's Depends name\n"
    " them: Qt 6's libQt6Core, libQt6Gui, libQt6Widgets and libQt6DBus\n"
    " (LGPL-3 or GPL-2), libxcb (Expat), the GNU C library's libc and libm\n"
    " (LGPL-2.1+) and GCC's libstdc++ and libgcc_s (GPL-3+ with the GCC\n"
    " Runtime Library Exception). It loads PostgreSQL's libpq (PostgreSQL\n"
    " licence) and unixODBC's libodbc (LGPL-2.1+) at run time, only when a\n"
    " server or ODBC alias is first opened; the package recommends them\n"
    " (libpq5, libodbc2), and the ODBC drivers that unixODBC loads are the\n"
    " host's own."
    "${VORN_COPYRIGHT_COMMON}")

# Both packages carry their copyright file and the changelog in a documentation folder
# named after the package; the changelog of a version with a Debian revision is
# changelog.Debian. Each also carries its lintian overrides, every one with its reason in
# the comment above it.
foreach(package dbengine vornchart)
    string(TOUPPER ${package} upper)
    set(VORN_COPYRIGHT_COMMENT "${VORN_${upper}_COPYRIGHT}")
    set(copyright ${VORN_BUILT_DOC_DIR}/${package}/copyright)
    configure_file(${VORN_DOC_DIR}/copyright.in ${copyright} @ONLY)
    set(doc ${CMAKE_INSTALL_DATADIR}/doc/${package})
    install(FILES ${copyright} DESTINATION ${doc} COMPONENT ${package})
    install(FILES ${VORN_BUILT_DOC_DIR}/changelog.gz DESTINATION ${doc} RENAME changelog.Debian.gz
            COMPONENT ${package})
    install(FILES ${PROJECT_SOURCE_DIR}/resources/lintian/${package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${package})
endforeach()

# The dbengine package: the tool and what it alone needs.
vorn_install_program(dbengine dbengine)
install(FILES ${VORN_BUILT_DOC_DIR}/dbengine.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT dbengine)
# The systemd unit of "dbengine serve", written when it is installed so that it names the
# program where that install puts it (the package's prefix is not the build's). Nothing
# enables it: it starts once an administrator has configured and enabled it.
set(VORN_INSTALLED_UNIT ${CMAKE_CURRENT_BINARY_DIR}/systemd/installed/dbengine.service)
install(CODE "set(DBENGINE_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dbengine\")
    configure_file(\"${DBENGINE_UNIT_TEMPLATE}\" \"${VORN_INSTALLED_UNIT}\" @ONLY)" COMPONENT dbengine)
install(FILES ${VORN_INSTALLED_UNIT} DESTINATION lib/systemd/system COMPONENT dbengine)
# The alerting rules and the dashboard that the README's set-up names, as data of the
# package rather than documentation, which a host may leave out (dpkg's path-exclude).
install(FILES ${VORN_DOC_DIR}/monitoring/dbengine-alerts.yml ${VORN_DOC_DIR}/monitoring/dbengine-dashboard.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dbengine COMPONENT dbengine)

# The vornchart package: the window and what a desktop shows of it.
vorn_install_program(VornChart vornchart)
install(FILES ${VORN_BUILT_DOC_DIR}/VornChart.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT vornchart)
install(FILES ${PROJECT_SOURCE_DIR}/resources/Vorn2002.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT vornchart)
install(DIRECTORY ${VORN_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT vornchart)
install(FILES ${VORN_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT vornchart)
install(FILES ${VORN_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT vornchart)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VORN_SOURCE_PACKAGE})
set(CPACK_PACKAGE_VENDOR "VornChart")
set(CPACK_PACKAGE_CONTACT "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VORN_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${VORN_SOURCE_PACKAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
# The maintainer scripts of the exporter's unit (tools/dbengine/debian/), mode 0755 in the
# package whatever the umask of the checkout.
set(VORN_DBENGINE_SCRIPTS ${PROJECT_SOURCE_DIR}/tools/dbengine/debian)
set(CPACK_DEBIAN_DBENGINE_PACKAGE_CONTROL_EXTRA
    ${VORN_DBENGINE_SCRIPTS}/postinst ${VORN_DBENGINE_SCRIPTS}/prerm ${VORN_DBENGINE_SCRIPTS}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each description's first line is its package's synopsis. CPack indents the other lines;
# they stay under 80 columns. They hold no double quote: CPack's generator turns each into
# a list separator of its own, and dpkg would show ";dbengine;serve;" for "dbengine serve".
set(CPACK_DEBIAN_DBENGINE_PACKAGE_NAME dbengine)
set(CPACK_DEBIAN_DBENGINE_PACKAGE_SECTION database)
string(CONCAT CPACK_DEBIAN_DBENGINE_DESCRIPTION
    "Command-line tool and Prometheus exporter of the VornChart database engine\n"
    "dbengine edits the alias file of the database engine that VornChart is\n"
    "built on, and counts the records of tables exactly as the VornChart\n"
    "monitor does: once, or again every few seconds on a terminal or over ssh.\n"
    "It reads Paradox tables in a folder, tables on a PostgreSQL server and\n"
    "tables of any database that an ODBC driver reaches through unixODBC.\n"
    "\n"
    "It needs no graphical environment, so that a host without a display can\n"
    "count the tables the monitor shows. Its serve command counts them on a\n"
    "schedule of its own and serves the counts to Prometheus over HTTP; a\n"
    "systemd unit, disabled until an administrator enables it, runs it as a\n"
    "service. Alerting rules and a Grafana dashboard come with it.")
set(CPACK_DEBIAN_VORNCHART_PACKAGE_NAME vornchart)
set(CPACK_DEBIAN_VORNCHART_PACKAGE_SECTION utils)
string(CONCAT CPACK_DEBIAN_VORNCHART_DESCRIPTION
    "Monitor of the record counts of three Paradox tables\n"
    "VornChart shows, every 1500 ms, how many records three Paradox tables of\n"
    "the database alias Vorn2002 hold, as three bar gauges on one common\n"
    "scale with their percentages and exact counts. It only reads the tables,\n"
    "which other programs keep appending to, and shows every failure in one\n"
    "error box while it carries on. The tables may also lie on a PostgreSQL\n"
    "server or in any database that an ODBC driver reaches.\n"
    "\n"
    "The dbengine package holds the command-line tool that edits the alias\n"
    "file and counts tables exactly as the monitor does, and serves the counts\n"
    "to Prometheus.")
# Package.Contents reads each description back from its package and compares it with
# the text written here.
foreach(package DBENGINE VORNCHART)
    if(CPACK_DEBIAN_${package}_DESCRIPTION MATCHES "\"")
        message(FATAL_ERROR "the ${package} package's description holds a double quote, which CPack mangles")
    endif()
    string(TOLOWER ${package} name)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/descriptions/${name} "${CPACK_DEBIAN_${package}_DESCRIPTION}\n")
endforeach()

# Each package's relations to others, one list per package and field, one entry a line,
# joined into the control fields below. Both programs carry the engine, which loads the
# PostgreSQL client library and the ODBC driver manager only when an alias of theirs is
# first opened: a host that only reads Paradox tables can leave them out; the ODBC drivers
# it was tried on are suggested. The face the window was designed for is loaded where it
# is installed; the face it falls back to is always there.
set(VORN_ENGINE_RECOMMENDS
    libpq5
    libodbc2)
set(VORN_ENGINE_SUGGESTS
    odbc-mariadb
    libsqliteodbc)
set(VORN_DBENGINE_DEPENDS)
set(VORN_DBENGINE_RECOMMENDS
    ${VORN_ENGINE_RECOMMENDS})
set(VORN_DBENGINE_SUGGESTS
    ${VORN_ENGINE_SUGGESTS})
set(VORN_VORNCHART_DEPENDS
    fonts-dejavu-core)
set(VORN_VORNCHART_RECOMMENDS
    dbengine
    ${VORN_ENGINE_RECOMMENDS}
    fonts-wine)
set(VORN_VORNCHART_SUGGESTS
    ${VORN_ENGINE_SUGGESTS})

# The libraries each program links come from dpkg-shlibdeps where it is there, and are
# named by hand where it is not.
find_program(VORN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORN_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    list(APPEND VORN_DBENGINE_DEPENDS libc6 libgcc-s1 libstdc++6)
    list(APPEND VORN_VORNCHART_DEPENDS "libqt6widgets6 (>= 6.4)" "libqt6gui6 (>= 6.4)" "libqt6core6 (>= 6.4)"
         libxcb1 libc6 libgcc-s1 libstdc++6)
endif()

foreach(package DBENGINE VORNCHART)
    foreach(field DEPENDS RECOMMENDS SUGGESTS)
        if(VORN_${package}_${field})
            list(JOIN VORN_${package}_${field} ", " CPACK_DEBIAN_${package}_PACKAGE_${field})
        endif()
    endforeach()
endforeach()

# Two builds of the same sources make the same packages: the times in them are
# SOURCE_DATE_EPOCH's where cpack runs with it set, and otherwise the changelog's.
set(VORN_CPACK_TIMES ${CMAKE_CURRENT_BINARY_DIR}/CPackTimes.cmake)
file(CONFIGURE OUTPUT ${VORN_CPACK_TIMES} CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} @VORN_RELEASE_EPOCH@)
endif()
]] @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${VORN_CPACK_TIMES})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebArchiveModes.cmake)
include(CPack)
