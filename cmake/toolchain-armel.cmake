# Cross build for 32-bit ARM without a floating-point unit (ARMv5TE, soft
# float) (Debian's armel).
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake \
#     -DCMAKE_SYSROOT=$(scripts/sysroot.sh armel)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
vexa_cross_toolchain(armel arm-linux-gnueabi armv5tel arm)
