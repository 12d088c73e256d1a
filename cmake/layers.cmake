# One static library per folder of the module, each allowed to include only
# the folders it uses.
#
#   veskaro_layer(FOLDER [USES FOLDER...] [LIBS SYSTEM_LIBRARY...])
#
# makes the library veskaro_FOLDER. It compiles against an include root of
# its own that holds links to its folder and to the folders it uses (with
# theirs), so an include of any other folder's header is not found and fails
# the build. The folders it uses must be defined first: that order is the
# layering. Programs (the DLL, the host, tests, benchmarks) include from the
# source root and link the libraries they need.
function(veskaro_layer folder)
    cmake_parse_arguments(ARG "" "" "USES;LIBS" ${ARGN})
    set(target veskaro_${folder})
    add_library(${target} STATIC)

    set(folders ${folder})
    foreach(used ${ARG_USES})
        if(NOT TARGET veskaro_${used})
            message(FATAL_ERROR "${folder} uses ${used}, which is not defined below it")
        endif()
        get_target_property(reachable veskaro_${used} VESKARO_FOLDERS)
        list(APPEND folders ${reachable})
        target_link_libraries(${target} PUBLIC veskaro_${used})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set_target_properties(${target} PROPERTIES VESKARO_FOLDERS "${folders}")

    # Rebuilt at every configure, so a folder dropped from USES is gone.
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    file(GLOB stale LIST_DIRECTORIES true ${root}/*)
    foreach(link ${stale})
        file(REMOVE ${link})
    endforeach()
    foreach(reachable ${folders})
        file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${reachable} ${root}/${reachable} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PRIVATE ${root})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    # Checked once every folder is read: a wider include directory added
    # later anywhere would let every header through.
    # (A deferred call reads its arguments when it runs: bake them in now.)
    cmake_language(EVAL CODE
        "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL veskaro_check_layer [[${target}]] [[${root}]])")
endfunction()

function(veskaro_check_layer target root)
    get_target_property(own ${target} INCLUDE_DIRECTORIES)
    get_target_property(given ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT own STREQUAL root OR given)
        message(FATAL_ERROR "${target} must compile against ${root} alone (has: ${own}; gives: ${given})")
    endif()
endfunction()
