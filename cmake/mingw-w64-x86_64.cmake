# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (gcc, posix threads,
# which std::thread needs). ORVANE_WIN64_PREFIX names the prefix that
# scripts/windows-toolchain.sh builds: Qt and the C libraries for Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The triple is set once, in scripts/windows-env.sh, for every Windows script and this file.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-env.sh triple_line REGEX "^win_triple=")
string(REGEX REPLACE "^win_triple=([^ #]*).*" "\\1" ORVANE_MINGW_TRIPLE "${triple_line}")
if(NOT ORVANE_MINGW_TRIPLE)
  message(FATAL_ERROR "no win_triple= line in scripts/windows-env.sh")
endif()
set(CMAKE_C_COMPILER ${ORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_TRIPLE}-windres)

if(NOT ORVANE_WIN64_PREFIX AND DEFINED ENV{ORVANE_WIN64_PREFIX})
  set(ORVANE_WIN64_PREFIX "$ENV{ORVANE_WIN64_PREFIX}")
endif()
# try_compile projects read this file again; hand the prefix on to them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANE_WIN64_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_TRIPLE})
if(ORVANE_WIN64_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${ORVANE_WIN64_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${ORVANE_WIN64_PREFIX}")
  # pkg-config must see only the Windows libraries, never the host's.
  set(ENV{PKG_CONFIG_LIBDIR} "${ORVANE_WIN64_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests of the cross build run under Wine when it is installed, through a
# launcher that keeps their report off CTest's pipe (see the script).
find_program(ORVANE_WINE NAMES wine64 wine)
if(ORVANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run-test.sh")
endif()
