#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each over its seed corpus and the
# regression files found by earlier fuzzing, so that the harnesses keep
# building and no known input fails again. Long fuzzing runs are `make fuzz`.
set -euo pipefail
source_dir=$1
build_dir=$2

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTESSERY_FUZZ=ON >/dev/null
cmake --build "$build_dir" >/dev/null

status=0
for harness in "$build_dir"/fuzz_*; do
    name=$(basename "$harness")
    name=${name#fuzz_}
    inputs=()
    if [ -d "$source_dir/fuzz/corpus/$name" ]; then
        inputs+=("$source_dir"/fuzz/corpus/"$name"/*)
    fi
    for regression in "$source_dir"/tests/data/"$name"-*; do
        [ -e "$regression" ] && inputs+=("$regression")
    done
    if [ ${#inputs[@]} -eq 0 ]; then
        # No corpus: a short run from nothing still exercises the harness.
        "$harness" -runs=2000 -seed=1 >/dev/null 2>&1 || { echo "FAIL $name"; status=1; }
        continue
    fi
    if "$harness" "${inputs[@]}" >/tmp/fuzz-smoke-$$.log 2>&1; then
        echo "ok   $name (${#inputs[@]} inputs)"
    else
        echo "FAIL $name"
        tail -20 /tmp/fuzz-smoke-$$.log
        status=1
    fi
done
rm -f /tmp/fuzz-smoke-$$.log
exit $status
