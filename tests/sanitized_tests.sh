#!/usr/bin/env bash
# Builds the unit and scenario tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in a tree of their own and runs them all, so
# that a read or write outside a buffer fails the tests even where the
# result happens to look right.
set -euo pipefail
source_dir=$1
build_dir=$2

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build_dir" --target tessery tessery-tests make-demo-art >/dev/null
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1
"$build_dir/tests/tessery-tests" --gtest_brief=1
