# Cross-compiling for 64-bit ARM (Raspberry Pi 4 and 5, and the boards built
# on them) on a Debian machine, with Debian's cross compiler and the arm64
# multiarch packages:
#
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# Tests and tools of the build run under qemu-user where it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MIRVANE_TRIPLET aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${MIRVANE_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MIRVANE_TRIPLET}-g++)

# Headers and libraries for arm64 come from the multiarch packages
# (liblilv-dev:arm64 and the like): pkg-config looks only there.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${MIRVANE_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_LIBRARY_ARCHITECTURE ${MIRVANE_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(MIRVANE_QEMU qemu-aarch64)
if(MIRVANE_QEMU)
  # The dynamic loader and libc of the multiarch packages are in /.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MIRVANE_QEMU})
endif()

# The Debian package's architecture.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
