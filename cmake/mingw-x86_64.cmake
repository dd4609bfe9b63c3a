# The 64-bit DLL for 64-bit programs (Debian: g++-mingw-w64-x86-64), run under 64-bit Wine
# (wine64), which every x86-64 machine can start.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(PARAGON_MINGW_PREFIX x86_64-w64-mingw32)
set(PARAGON_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
