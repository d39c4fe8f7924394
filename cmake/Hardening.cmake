# Debian's hardening for every target of every build, whatever its preset or its lack of
# one: the flags `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives on Debian 12.
# The engine parses files from shared folders and answers from servers, so its programs are
# built as a distribution would ship them: a stack protector, checked buffer functions,
# format-string checks, read-only relocations resolved at start, and position-independent
# executables that the loader can place anywhere.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# Whether the compiler optimises in a configuration: the last -O option among the flags
# of every build and of that configuration, if it is not -O0.
function(vorn_optimises config result)
    set(flags "${CMAKE_CXX_FLAGS}")
    if(config)
        string(TOUPPER "${config}" upper)
        string(APPEND flags " ${CMAKE_CXX_FLAGS_${upper}}")
    endif()
    string(REGEX MATCHALL "(^| )-O[^ ]*" levels "${flags}")
    list(POP_BACK levels last)
    if(last AND NOT last MATCHES "-O0$")
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# _FORTIFY_SOURCE needs the optimiser: without it glibc checks nothing and warns, which
# the presets make an error. It is left to flags that already set it (a distribution's
# build passes its own level), and left out where a sanitizer runs: it checks the same
# accesses more closely itself, and glibc's checked variants can hide faults from it.
if(NOT VORN_SANITIZE AND NOT VORN_FUZZ AND NOT CMAKE_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
    get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
    if(multi_config)
        set(optimised)
        foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
            vorn_optimises("${config}" optimises)
            if(optimises)
                list(APPEND optimised ${config})
            endif()
        endforeach()
        if(optimised)
            string(REPLACE ";" "," optimised "${optimised}")
            add_compile_definitions($<$<CONFIG:${optimised}>:_FORTIFY_SOURCE=2>)
        endif()
    else()
        vorn_optimises("${CMAKE_BUILD_TYPE}" optimises)
        if(optimises)
            add_compile_definitions(_FORTIFY_SOURCE=2)
        endif()
    endif()
endif()
