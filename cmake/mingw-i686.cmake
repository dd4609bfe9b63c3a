# The 32-bit DLL that existing point-of-sale programs load (Debian: g++-mingw-w64-i686), run
# under 32-bit Wine (wine32:i386), which only machines that execute 32-bit programs can start.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(PARAGON_MINGW_PREFIX i686-w64-mingw32)
set(PARAGON_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
