#!/usr/bin/env bash
# Configures (once) and builds targets with Clang under sanitizers, in a build folder of
# their own so the normal build/ stays as it is:
#
#   scripts/build-sanitized.sh asan TARGET...   AddressSanitizer + UndefinedBehaviorSanitizer
#                                               and libFuzzer coverage, into build-asan/
#   scripts/build-sanitized.sh tsan TARGET...   ThreadSanitizer, into build-tsan/
#
# Used by scripts/test-sanitizers.sh and scripts/fuzz.sh. Clang comes from
# `scripts/install-deps.sh sanitizers`.
set -euo pipefail
cd "$(dirname "$0")/.."

kind="${1:-}"
shift || true
case "$kind" in
    asan) options=(-DPLINDO2_SANITIZERS=address,undefined -DPLINDO2_BUILD_FUZZERS=ON) ;;
    tsan) options=(-DPLINDO2_SANITIZERS=thread) ;;
    *) echo "usage: $0 asan|tsan TARGET..." >&2; exit 2 ;;
esac

# Light optimisation keeps the instrumented code fast enough and the reports readable.
flags="-O1 -gline-tables-only -DNDEBUG"
CC=clang CXX=clang++ cmake -S . -B "build-$kind" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DPLINDO2_BUILD_BENCH=OFF "${options[@]}" > /dev/null

jobs=$(nproc 2>/dev/null || echo 2)
for target in "$@"; do
    cmake --build "build-$kind" --parallel "$jobs" --target "$target"
done
