# Run by cpack after it has made the packages: gives every member of each package's outer
# ar archive the mode 0644, as dpkg-deb writes it. CPack takes the members' modes from the
# files it packed, which the umask of the one who builds decides, so that two builds of the
# same sources would otherwise differ in them.
#
# An ar archive is "!<arch>\n" and then, for each member, a header of 60 characters and the
# member's bytes, padded to an even length. In the header, the mode is 8 characters at 40,
# in octal padded with spaces, and the size 10 characters at 48, in decimal.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(mode_file ${package}.mode)
    file(WRITE ${mode_file} "100644  ")
    file(SIZE ${package} package_size)
    file(READ ${package} magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "${package} is not an ar archive")
    endif()
    set(offset 8)
    while(offset LESS package_size)
        file(READ ${package} header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        string(SUBSTRING "${header}" 58 2 header_end)
        if(NOT member_size MATCHES "^[0-9]+$" OR NOT header_end STREQUAL "`\n")
            message(FATAL_ERROR "${package}: no ar member header at byte ${offset}")
        endif()
        math(EXPR mode_offset "${offset} + 40")
        execute_process(COMMAND dd of=${package} bs=1 seek=${mode_offset} conv=notrunc status=none
                        INPUT_FILE ${mode_file} COMMAND_ERROR_IS_FATAL ANY)
        math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
    file(REMOVE ${mode_file})
endforeach()
