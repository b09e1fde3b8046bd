# Cross build for 32-bit Windows with mingw-w64; the tests run under wine (win32 prefix).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(WPG_MINGW_TRIPLET i686-w64-mingw32)
set(WPG_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
