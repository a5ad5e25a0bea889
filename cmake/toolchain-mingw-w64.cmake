# Cross-compiling Kesh for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads
# variant, which C++ threads need). The programs are linked statically, C++ runtime and
# winpthreads included, so that they need no DLL beyond Windows' own. Programs built here run
# under Wine through CMAKE_CROSSCOMPILING_EMULATOR, which CTest and test discovery use.
#
# Libraries that Debian ships no mingw package for are looked up in KESH_WINDOWS_PREFIX
# (scripts/build-windows builds them into build-windows/deps/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KESH_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KESH_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KESH_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KESH_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${KESH_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "Archiver")
set(CMAKE_RANLIB ${KESH_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "Ranlib")

set(KESH_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps/prefix"
    CACHE PATH "Where the cross-built libraries are installed")
get_filename_component(KESH_WINDOWS_PREFIX "${KESH_WINDOWS_PREFIX}" ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${KESH_MINGW_TRIPLE} ${KESH_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# zlib comes from Debian's mingw package, which holds the DLL's import library too; the
# archive is the one to link, or the DLL would have to travel with the programs.
set(ZLIB_USE_STATIC_LIBS ON)

# -static takes winpthreads and the C++ runtime as archives too.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine 8 runs the 64-bit programs; Debian installs its loader as wine64 (or only wine).
find_program(KESH_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KESH_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KESH_WINE})
endif()
