# Loaded after CMake's platform rules for each language: a program or DLL
# compiled by clang links through the mingw g++ driver and GNU ld, as in the
# usual build, with the link flags alone (the compile flags, clang's target
# and sanitizer options among them, mean nothing to that driver). lld would
# be quieter, but it drops the unwind tables that g++ puts in sections of
# their own for inline functions (".eh_frame$..."), so an exception thrown
# in one could not be caught.
foreach(lang C CXX)
    foreach(rule LINK_EXECUTABLE CREATE_SHARED_LIBRARY CREATE_SHARED_MODULE)
        set(text "${CMAKE_${lang}_${rule}}")
        string(REPLACE "<CMAKE_${lang}_COMPILER>"
            "${CMAKE_CURRENT_LIST_DIR}/link-without-typename-noise ${VESKARO_LINK_${lang}_DRIVER}" text "${text}")
        string(REPLACE "<FLAGS>" "" text "${text}")
        string(REPLACE "<LANGUAGE_COMPILE_FLAGS>" "" text "${text}")
        set(CMAKE_${lang}_${rule} "${text}")
    endforeach()
endforeach()
