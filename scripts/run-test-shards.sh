#!/usr/bin/env bash
# Runs a GoogleTest binary as a number of processes side by side, each with its share of the
# tests, and fails when any of them fails, showing that process's output. The tests hold when run
# together in one process; under the sanitizers, starting one process per test would cost minutes.
# Usage: run-test-shards.sh <test binary> <number of processes> [time limit per process, seconds]
set -uo pipefail
binary="$1"
shards="$2"
limit="${3:-3600}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

pids=()
for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" timeout "$limit" "$binary" --gtest_brief=1 \
        > "$logs/$i.log" 2>&1 &
    pids+=("$!")
done

status=0
for ((i = 0; i < shards; i++)); do
    wait "${pids[$i]}"
    code=$?
    if [ "$code" -eq 0 ]; then
        echo "test process $((i + 1)) of $shards: $(grep -E '^\[==========\]' "$logs/$i.log" | tail -1)"
    else
        status=1
        echo "test process $((i + 1)) of $shards failed (exit status $code; 124 is the time limit):"
        cat "$logs/$i.log"
    fi
done
exit "$status"
