#!/usr/bin/env bash
# Fuzzes with libFuzzer (clang) for SECONDS seconds in all (default 60),
# half each: the NV-to-ARB translator, starting from the iteration programs
# in tests/fuzz/corpus, and vexa_render's reading of location files, from
# tests/fuzz/locations. New inputs go to build-fuzz/, not into the tree; a
# failure leaves its input in build-fuzz/ and fails the script.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I.)

# fuzz NAME SEEDS SOURCES... [-lLIBRARIES]: builds the fuzzer and runs it.
fuzz() {
  local name=$1 seeds=$2
  shift 2
  mkdir -p "build-fuzz/$name-corpus"
  clang++ "${flags[@]}" "$@" -o "build-fuzz/$name"
  cp -n "$seeds"/* "build-fuzz/$name-corpus/"
  "build-fuzz/$name" -max_total_time="$((seconds / 2))" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/$name-" "build-fuzz/$name-corpus" 2>&1 | tee "build-fuzz/$name.log" |
    grep -E "^(INFO: seed corpus|Done|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
  grep -q "^Done [0-9]* runs" "build-fuzz/$name.log"
}

fuzz nv_to_arb_fuzzer tests/fuzz/corpus gpu/nv_to_arb.cpp tests/fuzz/nv_to_arb_fuzzer.cpp
fuzz location_fuzzer tests/fuzz/locations -DVEXA_RELEASE='"fuzz"' tests/fuzz/location_fuzzer.cpp \
  request/arguments.cpp request/location.cpp request/request.cpp request/values.cpp plane/decimal.cpp \
  plane/view.cpp -lmpfr -lgmp
