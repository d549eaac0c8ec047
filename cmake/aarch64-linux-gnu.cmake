# Cross build of the Linux program for arm64 (Raspberry Pi OS, Debian and Ubuntu on arm64) with Debian's
# cross compiler and the arm64 libraries that multiarch installs beside the host's (dpkg --add-architecture
# arm64). Qt's moc and rcc are the host's (QT_HOST_PATH). Its programs, tests included, run under qemu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# The arm64 .pc files, which multiarch keeps in the arm64 library folder.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)

# Find the arm64 libraries and CMake packages only; programs are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/lib/aarch64-linux-gnu /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Every arm64 program the build or its tests start runs under qemu; the tests start their own children
# through it too (TAVELKO_TEST_EMULATOR).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# Debian's multiarch library folder, which GNUInstallDirs gives native builds only: the package's GLib module
# goes to /usr/lib/aarch64-linux-gnu/tavelko, where the program looks first.
set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (lib)")
