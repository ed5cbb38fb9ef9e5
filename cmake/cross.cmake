# What every cross toolchain shares: Debian's cross compiler <triplet>-g++
# builds against a sysroot of the target architecture's own Debian packages,
# given as -DCMAKE_SYSROOT=$(scripts/sysroot.sh <arch>). The compiler gets it
# as --sysroot; headers, libraries and CMake package files are looked up in it
# alone, and pkg-config reads its package files only (FindGLUT asks pkg-config
# first, and would otherwise link the build machine's libglut). dpkg-shlibdeps
# finds the package's libraries there too, and their symbols and shlibs files
# in the sysroot's DEBIAN/ (see scripts/sysroot.sh).
macro(vexa_sysroot_toolchain deb_arch triplet multiarch processor)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_C_COMPILER ${triplet}-gcc)
  set(CMAKE_CXX_COMPILER ${triplet}-g++)
  set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})
  set(VEXA_DEB_ARCHITECTURE ${deb_arch})
  if(NOT CMAKE_SYSROOT OR NOT EXISTS "${CMAKE_SYSROOT}/usr/lib/${multiarch}/libc.so.6")
    message(FATAL_ERROR "The ${deb_arch} build needs its sysroot: "
                        "-DCMAKE_SYSROOT=$(scripts/sysroot.sh ${deb_arch}) (now '${CMAKE_SYSROOT}')")
  endif()
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
  set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/${multiarch}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_SYSROOT}/usr/lib/${multiarch}")
endmacro()

# A Debian architecture this machine cannot run: its programs, the test
# discovery after each link included, run under qemu-<qemu>, which loads
# them and their libraries from the sysroot.
macro(vexa_cross_toolchain deb_arch triplet processor qemu)
  vexa_sysroot_toolchain(${deb_arch} ${triplet} ${triplet} ${processor})
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu} -L "${CMAKE_SYSROOT}")
  set(VEXA_EMULATED ON)
endmacro()
