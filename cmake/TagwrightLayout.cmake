# tw_expose(<target> <path>...): gives <target> an include root of its own in the build tree
# that holds one link per <path> (relative to src/, a folder or a single file) and nothing
# else. Code includes "<folder>/<file>.h"; a library sees a folder only when it links the
# library that exposes it, so the direction of the dependencies is kept by the build.
function(tw_expose target)
    cmake_parse_arguments(ARG "" "FROM" "" ${ARGN})
    if(NOT ARG_FROM)
        set(ARG_FROM ${PROJECT_SOURCE_DIR}/src)
    endif()
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    foreach(path IN LISTS ARG_UNPARSED_ARGUMENTS)
        get_filename_component(parent ${root}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        if(IS_SYMLINK ${root}/${path})
            file(REMOVE ${root}/${path})
        endif()
        file(CREATE_LINK ${ARG_FROM}/${path} ${root}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
