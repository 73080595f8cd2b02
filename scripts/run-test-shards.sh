#!/usr/bin/env bash
# Runs a GoogleTest binary as a number of processes side by side, each with its share of the
# tests, and fails when any of them fails, showing that process's output. The tests hold when run
# together in one process; under the sanitizers, starting one process per test would cost minutes.
# The suites named in a file of one suite a line (the fourth argument) run in one more process of
# their own after the shares, instead of in them: they need the X server's keyboard focus, which a
# window of another process would take from them.
# Usage: run-test-shards.sh <test binary> <number of processes> [time limit per process, seconds]
#        [file of suites that run alone]
set -uo pipefail
binary="$1"
shards="$2"
limit="${3:-3600}"
alone_file="${4:-}"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

alone=""
if [ -n "$alone_file" ]; then
    while read -r suite; do
        [ -n "$suite" ] && alone="$alone${alone:+:}$suite.*"
    done <"$alone_file"
fi

pids=()
for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$i" timeout "$limit" "$binary" --gtest_brief=1 \
        ${alone:+--gtest_filter=-$alone} > "$logs/$i.log" 2>&1 &
    pids+=("$!")
done

total=$shards
[ -z "$alone" ] || total=$((shards + 1))
status=0
for ((i = 0; i <= shards; i++)); do
    if [ "$i" -eq "$shards" ]; then
        # The suites that run alone: after the shares, with no other window on the display.
        [ -n "$alone" ] || break
        timeout "$limit" "$binary" --gtest_brief=1 --gtest_filter="$alone" > "$logs/$i.log" 2>&1 &
        pids+=("$!")
    fi
    wait "${pids[$i]}"
    code=$?
    if [ "$code" -eq 0 ]; then
        echo "test process $((i + 1)) of $total: $(grep -E '^\[==========\]' "$logs/$i.log" | tail -1)"
    else
        status=1
        echo "test process $((i + 1)) of $total failed (exit status $code; 124 is the time limit):"
        cat "$logs/$i.log"
    fi
done
exit "$status"
