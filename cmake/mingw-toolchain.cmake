# Shared by the mingw-w64 toolchain files, which set WPG_MINGW_TRIPLET and WPG_WINE_ARCH first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GoogleTest and the kernel need std::mutex.
set(CMAKE_C_COMPILER ${WPG_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WPG_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${WPG_MINGW_TRIPLET}-windres)
set(CMAKE_DLLTOOL ${WPG_MINGW_TRIPLET}-dlltool)
set(CMAKE_OBJDUMP ${WPG_MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${WPG_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run through wine, in a prefix of the build's own (cmake/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix ${WPG_WINE_ARCH})

# No mingw runtime DLL to be found next to the programs: everything links statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
