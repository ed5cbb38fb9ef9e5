#!/usr/bin/env bash
# The unit and GL tests built with the address and undefined-behaviour
# sanitizers, and the frame hand-off and frame tests and vexa_render's row
# stream with the thread sanitizer, each run in a private Xvfb. Any report fails the script.
# Builds go to build-asan/ and build-tsan/.
set -euo pipefail
cd "$(dirname "$0")/.."
export LIBGL_ALWAYS_SOFTWARE=1
display="-screen 0 1280x1024x24 +extension GLX"

# At -O1, as the sanitizers' own guides suggest: at -O2 the address and
# undefined-behaviour checks make GCC take minutes over each vector kernel
# (the AVX-512 one: 532 s at -O2, 57 s at -O1, on the same busy machine).
configure() {
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVEXA_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j "$(nproc)" --target "${@:3}"
}

# Mesa leaks a little at exit, and some tests ask for impossible sizes on
# purpose; every other report fails.
configure build-asan address,undefined vexa_unit_tests vexa_gl_tests
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build-asan/tests/vexa_unit_tests --gtest_brief=1
scripts/gl_tests.sh build-asan
unset ASAN_OPTIONS UBSAN_OPTIONS

configure build-tsan thread vexa_thread_tests
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=1 second_deadlock_stack=1"
xvfb-run -a -s "$display" build-tsan/tests/vexa_thread_tests --gtest_brief=1 \
  --gtest_filter='GlHandOff.*:GlFrame.*:RenderRows.Stream*'
echo "sanitizers: no report"
