# The systemd unit that runs "dbengine serve" as a service. The dbengine package installs
# it (cmake/Packaging.cmake) naming the program where the install puts it; here the same
# unit names this build's program, for the test that verifies it.
set(DBENGINE_UNIT_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/dbengine.service.in CACHE INTERNAL "the serve unit's text")
file(READ ${DBENGINE_UNIT_TEMPLATE} DBENGINE_UNIT_TEXT)
string(REPLACE "@DBENGINE_PROGRAM@" "$<TARGET_FILE:dbengine>" DBENGINE_UNIT_TEXT "${DBENGINE_UNIT_TEXT}")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/systemd/test/dbengine.service CONTENT "${DBENGINE_UNIT_TEXT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DBENGINE_UNIT_TEMPLATE})
