include_guard(GLOBAL)
# The package's name, version and time come from the newest entry of doc/changelog, kept
# in Debian's format, as dpkg-parsechangelog reads them:
#
#     vornchart (1.0.0-1) unstable; urgency=medium
#       ...
#      -- Name <address>  Tue, 22 Dec 2026 06:00:00 +0000
#
# Sets VORN_SOURCE_PACKAGE ("vornchart"), VORN_DEBIAN_REVISION ("1"), VORN_RELEASE_EPOCH
# (its time in seconds since 1970) and VORN_RELEASE_DATE ("2026-12-22", in UTC). The
# entry's upstream version must be the project's, so that the two are never told apart.
set(VORN_CHANGELOG ${PROJECT_SOURCE_DIR}/doc/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VORN_CHANGELOG})
file(READ ${VORN_CHANGELOG} changelog)

if(NOT changelog MATCHES "^([a-z0-9][a-z0-9.+-]+) \\(([^)]+)-([a-z0-9.+~]+)\\) ")
    message(FATAL_ERROR "${VORN_CHANGELOG}: the first line is not \"package (version-revision) ...\"")
endif()
set(VORN_SOURCE_PACKAGE ${CMAKE_MATCH_1})
set(VORN_DEBIAN_REVISION ${CMAKE_MATCH_3})
if(NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${VORN_CHANGELOG}: the newest entry is for ${CMAKE_MATCH_2}, the project is ${PROJECT_VERSION}")
endif()

if(NOT changelog MATCHES "\n -- [^\n]*>  ([^\n]+)")
    message(FATAL_ERROR "${VORN_CHANGELOG}: the newest entry has no \" -- Name <address>  date\" line")
endif()
set(changelog_date "${CMAKE_MATCH_1}")

# The changelog's date as `date` formats it: GNU date reads Debian's RFC 2822 dates.
function(vorn_changelog_date format result)
    execute_process(COMMAND date -u -d "${changelog_date}" "+${format}"
                    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
        message(FATAL_ERROR "${VORN_CHANGELOG}: \"${changelog_date}\" is not a date")
    endif()
    set(${result} ${value} PARENT_SCOPE)
endfunction()
vorn_changelog_date(%s VORN_RELEASE_EPOCH)
vorn_changelog_date(%F VORN_RELEASE_DATE)
