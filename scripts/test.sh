#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a release build
# (with the application and the benchmarks built too), once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

# Interface tests need an X server; everything else ignores it. The server must not reset when its
# last client leaves: the tests connect and leave one process after another, and a process that
# connects while the server resets has its connection cut and dies of a broken pipe.
xserver_args="-screen 0 1280x1024x24 -noreset"
run_tests() {
    xvfb-run -a -s "$xserver_args" ctest --test-dir "$1" --output-on-failure -j"$jobs"
}

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$jobs"
run_tests "$root/build"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DORVANE_BUILD_APP=OFF -DORVANE_BUILD_BENCH=OFF
cmake --build "$root/build-asan" --target orvane_tests -j"$jobs"
# One process per core, each with its share of the tests: under the sanitizers, starting a process
# for every test would cost more than the tests themselves.
xvfb-run -a -s "$xserver_args" "$root/scripts/run-test-shards.sh" \
    "$root/build-asan/tests/orvane_tests" "$jobs"
