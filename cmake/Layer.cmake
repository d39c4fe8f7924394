# Walls between the layers. Each layer is one static library; its public include
# directory holds links to its contract headers only, so that code outside the layer
# can include "engine/Engine.h" but not a header the layer keeps to itself. Inside the
# layer, its own folder is on the private include path.
#
#     vorn_layer(engine
#         PUBLIC_HEADERS Engine.h AliasFile.h
#         SOURCES Database.cpp config/ConfigDocument.cpp ...)
#
# Public headers are named relative to the layer's folder and appear to other layers
# as "<layer>/<file name>".
function(vorn_layer name)
    cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "PUBLIC_HEADERS;SOURCES")
    add_library(${name} STATIC ${layer_SOURCES})
    set(public_dir ${PROJECT_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${public_dir})
    file(MAKE_DIRECTORY ${public_dir})
    foreach(header IN LISTS layer_PUBLIC_HEADERS)
        get_filename_component(file_name ${header} NAME)
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${public_dir}/${file_name} SYMBOLIC)
    endforeach()
    target_include_directories(${name}
        PUBLIC ${PROJECT_BINARY_DIR}/include
        PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
