# Cross build for 64-bit Windows with mingw-w64; the tests run under wine (win64 prefix).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WPG_MINGW_TRIPLET x86_64-w64-mingw32)
set(WPG_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain.cmake)
