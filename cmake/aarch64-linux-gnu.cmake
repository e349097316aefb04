# Cross build for aarch64 Linux with Debian's g++-aarch64-linux-gnu; tests and captures run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
# No GoogleTest library exists for the target: build it from source with the project.
set(CMAKE_PROJECT_intro_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/web-googletest.cmake)
# CLI11 is header-only and the same for every architecture: the build machine's package serves.
set(CLI11_DIR /usr/share/cmake/CLI11 CACHE PATH "CLI11's package configuration (header-only)")
