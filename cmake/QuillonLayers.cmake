# How a layer shows its headers to the targets above it.
#
# No target puts src/ on an include path: each one gets an include root of its own in the build
# tree that holds a single link to its own folder, under the spelling the sources use:
#
#     <build>/include/quillon_data/data -> src/data          #include "data/runquery.h"
#     <build>/include/quillon_forms/forms -> src/forms
#
# A target sees its own headers and those of the targets it links, nothing else, so an
# include across a forbidden arrow (a QtWidgets header in data, one screen's header in
# another) fails to compile instead of slipping through review.

# quillon_include_root(<target> <folder under src/>)
function(quillon_include_root target folder)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A link made by an earlier configure of a moved folder is replaced, never followed.
    file(REMOVE ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    # Nothing of a layer builds before its includes are checked (src/CMakeLists.txt).
    add_dependencies(${target} quillon_layers)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()

# A management screen, in two calls that share its folder's name:
#
#   quillon_add_screen(<folder> SOURCES <files>...)
#       from src/screens/<folder>: the screen's library quillon_screen_<folder>, which may use
#       the screen toolkit, the control layer, shared and data, and shows only its own headers;
#   quillon_add_screen(<folder> TEST <test_window.cpp> [LIBS <more targets>...])
#       from tests/screens/<folder>: its test test_screen_<window>, driving the real window on
#       the tests' fixture.
function(quillon_add_screen folder)
    cmake_parse_arguments(S "" "TEST" "SOURCES;LIBS" ${ARGN})
    if(S_SOURCES AND S_TEST)
        message(FATAL_ERROR "quillon_add_screen(${folder}): SOURCES or TEST, one per call")
    endif()
    if(S_SOURCES)
        add_library(quillon_screen_${folder} STATIC ${S_SOURCES})
        quillon_include_root(quillon_screen_${folder} screens/${folder})
        target_link_libraries(quillon_screen_${folder}
            PUBLIC quillon_forms quillon_shared quillon_data ${S_LIBS} quillon_warnings)
        # Every text of a screen is converted on purpose (Text, QStringLiteral), never from a
        # bare char*.
        target_compile_definitions(quillon_screen_${folder} PRIVATE QT_NO_CAST_FROM_ASCII)
        # The screen toolkit (src/support) is defined before the screens, and every
        # screen derives from its Screen.
        if(TARGET quillon_support)
            target_link_libraries(quillon_screen_${folder} PUBLIC quillon_support)
        endif()
        # The list of screens (src/menu) links every screen defined here.
        set_property(GLOBAL APPEND PROPERTY QUILLON_SCREENS quillon_screen_${folder})
    elseif(S_TEST)
        get_filename_component(window ${S_TEST} NAME_WE)
        string(REGEX REPLACE "^test_" "" window ${window})
        quillon_add_test(test_screen_${window} SOURCES ${S_TEST}
            LIBS quillon_screen_${folder} ${S_LIBS} quillon_test_gui)
    else()
        message(FATAL_ERROR "quillon_add_screen(${folder}): SOURCES or TEST is needed")
    endif()
endfunction()

# The folder that holds every Qt module's headers side by side, which the layers' check reads
# an angle include against (src/CMakeLists.txt, tests/layers).
get_target_property(qt_core_includes Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
foreach(dir ${qt_core_includes})
    if(dir MATCHES "/QtCore$")
        get_filename_component(qt_includes ${dir} DIRECTORY)
    endif()
endforeach()
if(NOT qt_includes)
    message(FATAL_ERROR "no QtCore folder among ${qt_core_includes}")
endif()
