# Cross-building for 64-bit ARM Linux with Debian's aarch64 toolchain
# (crossbuild-essential-arm64) against the :arm64 multiarch development packages.
# Build-time tools that must run here (protoc) stay native; every program of the build
# (generators, tests) runs through qemu's user-mode emulator, without binfmt.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

find_program(PLAYDOCK_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PLAYDOCK_QEMU_AARCH64})

# Programs come from the build machine, libraries and headers from the multiarch tree.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
