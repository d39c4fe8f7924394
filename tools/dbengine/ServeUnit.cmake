# The systemd unit that runs "dbengine serve" as a service, installed with the dbengine
# program as part of the Debian package's "dbengine" component. Nothing enables it: it
# starts only once an administrator has configured and enabled it.
include(GNUInstallDirs)
set(DBENGINE_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/dbengine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/dbengine.service.in ${CMAKE_BINARY_DIR}/systemd/dbengine.service @ONLY)
# Debian 12 keeps the units of packages in /lib/systemd/system.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(DBENGINE_UNIT_DIR /lib/systemd/system)
else()
    set(DBENGINE_UNIT_DIR ${CMAKE_INSTALL_LIBDIR}/systemd/system)
endif()
install(FILES ${CMAKE_BINARY_DIR}/systemd/dbengine.service DESTINATION ${DBENGINE_UNIT_DIR} COMPONENT dbengine)

# The same unit with the program of this build, for the test that verifies it.
set(DBENGINE_PROGRAM $<TARGET_FILE:dbengine>)
file(READ ${CMAKE_CURRENT_LIST_DIR}/dbengine.service.in DBENGINE_UNIT_TEXT)
string(REPLACE "@DBENGINE_PROGRAM@" "${DBENGINE_PROGRAM}" DBENGINE_UNIT_TEXT "${DBENGINE_UNIT_TEXT}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/systemd/test/dbengine.service CONTENT "${DBENGINE_UNIT_TEXT}")
