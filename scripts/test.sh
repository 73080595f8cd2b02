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
    xvfb-run -a -s "$xserver_args" ctest --test-dir "$@" --output-on-failure -j"$jobs"
}

# Ninja where a build folder is new (a folder keeps the generator it was first configured with).
generator_for() {
    if [ ! -f "$1/CMakeCache.txt" ] && command -v ninja >/dev/null; then
        echo "-GNinja"
    fi
}

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release $(generator_for "$root/build")
cmake --build "$root/build" -j"$jobs"
# The end-to-end test first, alone: it plays the application in real time and measures its processor
# time, which other work beside it would disturb.
run_tests "$root/build" -L e2e

# (The sanitizer build runs the test program to list its tests, so these hold from here on.)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
# The sanitizer build runs beside the other release tests, at the lowest priority: it takes only the
# processor time that the tests leave while they wait.
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DORVANE_BUILD_APP=OFF -DORVANE_BUILD_BENCH=OFF $(generator_for "$root/build-asan")
asan_log="$root/build-asan/build.log"
setsid nice -n 19 cmake --build "$root/build-asan" --target orvane_tests -j"$jobs" >"$asan_log" 2>&1 &
asan_build=$!
# A failing release test ends the script: the build's process group goes with it.
trap 'kill -- -"$asan_build" 2>/dev/null || true' EXIT
run_tests "$root/build" -LE e2e
echo "Waiting for the sanitizer build"
if ! wait "$asan_build"; then
    cat "$asan_log"
    echo "The sanitizer build failed"
    exit 1
fi
trap - EXIT
tail -n 1 "$asan_log"
# Two processes per core, each with its share of the tests: under the sanitizers, starting a
# process for every test would cost more than the tests themselves, and with two per core a share
# that happens to hold the slow tests does not keep the others' cores waiting at the end.
xvfb-run -a -s "$xserver_args" "$root/scripts/run-test-shards.sh" \
    "$root/build-asan/tests/orvane_tests" "$((jobs * 2))" 3600 "$root/tests/keyboard-focus-suites.txt"
