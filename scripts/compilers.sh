#!/usr/bin/env bash
# The builds CI adds beside the README's: the programs, the unit tests and
# (with clang) the GL tests with clang and with GCC's Release flags, warnings
# as errors in both, and the unit tests of each; and a Debug build with
# every test but the deep engine's (minutes of MPFR, the same at any
# optimisation; scripts/test.sh and the package build run them), in a
# private Xvfb.
# Builds go to build-clang/, build-release/ and build-debug/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --checks

# build DIR COMPILER TYPE [TARGET...]: every target unless some are named.
build() {
  local dir=$1 compiler=$2 type=$3 targets=()
  [ $# -gt 3 ] && targets=(--target "${@:4}")
  CXX=$compiler cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DVEXA_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

build build-clang clang++ RelWithDebInfo vexa vexa_bench vexa_render vexa_unit_tests vexa_gl_tests
build-clang/tests/vexa_unit_tests --gtest_brief=1
build build-release g++ Release vexa vexa_bench vexa_render vexa_unit_tests
build-release/tests/vexa_unit_tests --gtest_brief=1
build build-debug g++ Debug
(cd build-debug && LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX" \
  ctest --output-on-failure --timeout 300 -LE deep)
echo "clang, Release and Debug builds: no warning; clang and Release unit tests and the Debug tests passed"
