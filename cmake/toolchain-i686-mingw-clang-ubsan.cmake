# The same cross build compiled by clang, with undefined behaviour trapped:
# an overflow or a bad shift stops the program with an illegal instruction
# under Wine, and no sanitizer runtime is needed. clang compiles against the
# mingw-w64 g++ runtime's headers; the objects link with the mingw g++
# driver as in the usual build (link-with-mingw-driver.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-i686-mingw.cmake)

find_program(VESKARO_CLANG NAMES clang-14 clang REQUIRED)
find_program(VESKARO_CLANGXX NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER   ${VESKARO_CLANG})
set(CMAKE_CXX_COMPILER ${VESKARO_CLANGXX})
set(CMAKE_C_COMPILER_TARGET   i686-w64-mingw32)
set(CMAKE_CXX_COMPILER_TARGET i686-w64-mingw32)

# clang 14 does not find the g++ runtime of Debian's posix variant itself
# (its folder is named 12-posix, not a version), and it would search the
# build machine's own /usr/include: only the cross toolchain's are named.
set(veskaro_gcc_dir /usr/lib/gcc/i686-w64-mingw32/12-posix)
set(veskaro_mingw_include "-nostdlibinc -isystem /usr/i686-w64-mingw32/include")
set(veskaro_ubsan "-fsanitize=undefined -fsanitize-trap=undefined")
set(CMAKE_C_FLAGS_INIT "${veskaro_mingw_include} ${veskaro_ubsan}")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${veskaro_gcc_dir}/include/c++ -isystem ${veskaro_gcc_dir}/include/c++/i686-w64-mingw32 ${veskaro_mingw_include} ${veskaro_ubsan}")

# clang's own link would take the start-up objects that do not register
# the DWARF unwind tables with libgcc, so no exception could be caught.
set(VESKARO_LINK_C_DRIVER   i686-w64-mingw32-gcc-posix)
set(VESKARO_LINK_CXX_DRIVER i686-w64-mingw32-g++-posix)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/link-with-mingw-driver.cmake)
