# Loaded after CMake's platform rules for each language: a program or DLL
# compiled by clang links through the mingw g++ driver, with the link flags
# alone (the compile flags, clang's target and sanitizer options among them,
# mean nothing to that driver). The driver runs lld: GNU ld would warn on
# every program that the runtime's type-name sections differ in padding
# from clang's.
find_program(VESKARO_LLD NAMES ld.lld ld.lld-14 REQUIRED)
set(veskaro_specs ${CMAKE_BINARY_DIR}/link-with-lld.specs)
file(CONFIGURE OUTPUT ${veskaro_specs} CONTENT "*linker:\n${VESKARO_LLD}\n\n")
foreach(lang C CXX)
    foreach(rule LINK_EXECUTABLE CREATE_SHARED_LIBRARY CREATE_SHARED_MODULE)
        set(text "${CMAKE_${lang}_${rule}}")
        string(REPLACE "<CMAKE_${lang}_COMPILER>"
            "${VESKARO_LINK_${lang}_DRIVER} -specs=${veskaro_specs} -fno-use-linker-plugin" text "${text}")
        string(REPLACE "<FLAGS>" "" text "${text}")
        string(REPLACE "<LANGUAGE_COMPILE_FLAGS>" "" text "${text}")
        set(CMAKE_${lang}_${rule} "${text}")
    endforeach()
endforeach()
