# The same sources make the same bytes, wherever they and the build folder lie: file names
# in the debug information and in __FILE__ are written relative to the source folder, as
# dpkg-buildflags' -ffile-prefix-map has them in Debian's own builds, and the build folder's
# own path is dropped too (it names the compiler's working folder). The build folder may lie
# inside the source folder, so its map comes last: the compilers take the last one that fits.
# -Wdate-time warns of __DATE__ and __TIME__, which would stamp each build with its time.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.
                    -Wdate-time)

# Tools that the build runs may embed a time: Qt's resource compiler stores each file's
# modification time, which in a fresh clone is the time of the checkout. Every custom
# command runs with SOURCE_DATE_EPOCH, which such tools write in its place: the one this
# configuration was run with, else the time of the commit that the sources were at when
# the build was configured, where they are a git checkout of their own, else the
# changelog's (a tarball without its history).
include(${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake)
set(VORN_SOURCE_EPOCH ${VORN_RELEASE_EPOCH})
find_package(Git QUIET)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(VORN_SOURCE_EPOCH $ENV{SOURCE_DATE_EPOCH})
elseif(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --show-toplevel
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE not_git ERROR_QUIET)
    file(REAL_PATH ${PROJECT_SOURCE_DIR} sources)
    if(NOT not_git)
        file(REAL_PATH ${top} top)
    endif()
    if(NOT not_git AND top STREQUAL sources)
        execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(commit_time MATCHES "^[0-9]+$")
            set(VORN_SOURCE_EPOCH ${commit_time})
        endif()
    endif()
endif()
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM "\"${CMAKE_COMMAND}\" -E env SOURCE_DATE_EPOCH=${VORN_SOURCE_EPOCH}")
