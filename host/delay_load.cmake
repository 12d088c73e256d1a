# Delay-loading a system DLL into a program: the DLL is loaded on the first
# call into it, so a run that never calls it does not pay for loading it.
#
# GNU ld 2.40 drops the call thunks of dlltool's delay-import libraries
# (`dlltool -y`) when the program calls through __imp_ pointers, as the
# Windows headers make it do, so every call jumps to address 0. The program
# therefore links with lld, against a Microsoft-style import library that
# llvm-dlltool makes from the function names of the toolchain's own import
# library; the helper that binds on first call is the mingw runtime's
# __delayLoadHelper2.
find_program(VESKARO_LLD NAMES ld.lld ld.lld-14 REQUIRED)
find_program(VESKARO_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)

# The mingw g++ runs its configured GNU ld whatever -fuse-ld says; its
# specs entry "linker" names the program that links.
set(VESKARO_LLD_SPECS ${CMAKE_BINARY_DIR}/link-with-lld.specs)
file(CONFIGURE OUTPUT ${VESKARO_LLD_SPECS} CONTENT "*linker:\n${VESKARO_LLD}\n\n")

# veskaro_delay_load(TARGET NAME): TARGET loads NAME.dll (user32, say) on
# first use instead of at start.
function(veskaro_delay_load target name)
    string(TOUPPER "${name}" upper)
    find_library(VESKARO_${upper}_IMPORT_LIB NAMES lib${name}.a REQUIRED)
    set(toolchain_lib ${VESKARO_${upper}_IMPORT_LIB})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${toolchain_lib})

    # Each function of the toolchain's import library has its call thunk
    # _NAME[@ARGBYTES]; data exports have none and are left out.
    execute_process(COMMAND ${CMAKE_NM} -g --defined-only ${toolchain_lib}
        OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "[0-9a-f]+ T _[^\n]+" thunks "${symbols}")
    set(def "LIBRARY ${upper}.dll\nEXPORTS\n")
    foreach(thunk IN LISTS thunks)
        string(REGEX REPLACE "^[0-9a-f]+ T _" "" function "${thunk}")
        string(APPEND def "${function}\n")
    endforeach()
    set(def_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_delay.def)
    file(CONFIGURE OUTPUT ${def_file} CONTENT "${def}")

    # -k: the import names are the undecorated ones the DLL exports.
    set(import_lib ${CMAKE_CURRENT_BINARY_DIR}/lib${name}_delay.a)
    add_custom_command(OUTPUT ${import_lib}
        COMMAND ${VESKARO_LLVM_DLLTOOL} -m i386 -k -d ${def_file} -l ${import_lib}
        DEPENDS ${def_file}
        VERBATIM)
    add_custom_target(${target}_${name}_delay DEPENDS ${import_lib})
    add_dependencies(${target} ${target}_${name}_delay)

    # The library goes before the objects: lld binds a symbol from the first
    # library that defines it, ahead of the ordinary lib${name}.a that the
    # libraries and the compiler's defaults bring.
    target_link_options(${target} PRIVATE
        -specs=${VESKARO_LLD_SPECS} -fno-use-linker-plugin
        ${import_lib} -Wl,--delayload=${name}.dll)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${import_lib} ${VESKARO_LLD_SPECS})
endfunction()
