# SPDX-License-Identifier: GPL-3.0-or-later
#
# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix,
# the POSIX-threads variant, whose libstdc++ has std::thread and std::mutex):
#   cmake -S tests/windows -B build-windows \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(corvix_mingw_prefix x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${corvix_mingw_prefix}-gcc-posix ${corvix_mingw_prefix}-gcc
    REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${corvix_mingw_prefix}-g++-posix ${corvix_mingw_prefix}-g++
    REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${corvix_mingw_prefix}-windres REQUIRED)

# Libraries and headers come from the MinGW-w64 tree only; programs (the build tools) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${corvix_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

