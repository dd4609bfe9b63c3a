# Cross-compiling the Windows DLL with mingw-w64. The toolchain files for the two targets
# (mingw-i686.cmake, mingw-x86_64.cmake) name the compiler prefix and the Wine loader that runs
# the target's programs, then include this file.
# The posix thread model gives the tests std::thread; everything the compiler brings along
# (libgcc, libstdc++, winpthread) is linked statically, so paragon.dll and the test programs
# need no DLL that Windows or Wine does not have.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${PARAGON_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PARAGON_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PARAGON_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${PARAGON_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${PARAGON_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${PARAGON_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
