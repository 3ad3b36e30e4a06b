#!/usr/bin/env bash
# Configures (once) and builds the given targets, or everything, into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
# Configuring again is cheap and mends a folder left half-configured by an earlier run.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release

if [ "$#" -eq 0 ]; then
    cmake --build build --parallel "$jobs"
else
    for target in "$@"; do
        cmake --build build --parallel "$jobs" --target "$target"
    done
fi
