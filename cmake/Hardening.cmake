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
# VORN_FORTIFIED_CONFIGS lists the configurations built with it, for the package's checks.
set(VORN_FORTIFIED_CONFIGS)
get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(multi_config)
    set(configs ${CMAKE_CONFIGURATION_TYPES})
else()
    set(configs "${CMAKE_BUILD_TYPE}")
endif()
if(CMAKE_CXX_FLAGS MATCHES "-D_FORTIFY_SOURCE=[1-9]")
    set(VORN_FORTIFIED_CONFIGS ${configs})
elseif(NOT VORN_SANITIZE AND NOT VORN_FUZZ)
    foreach(config IN LISTS configs)
        vorn_optimises("${config}" optimises)
        if(optimises)
            list(APPEND VORN_FORTIFIED_CONFIGS "${config}")
        endif()
    endforeach()
    if(VORN_FORTIFIED_CONFIGS)
        string(REPLACE ";" "," fortified "${VORN_FORTIFIED_CONFIGS}")
        add_compile_definitions($<$<CONFIG:${fortified}>:_FORTIFY_SOURCE=2>)
    endif()
endif()
