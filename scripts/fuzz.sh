#!/usr/bin/env bash
# Fuzzes what the plug-in takes from outside: builds the libFuzzer targets (Clang,
# AddressSanitizer + UndefinedBehaviorSanitizer, into build-asan/) and runs each for
# SECONDS, one after the other.
#
#   scripts/fuzz.sh SECONDS [state|preset ...]
#
#   state    host state blocks restored by setStateInformation
#   preset   preset files (and their file names) listed and loaded through the preset store
#
# Exits non-zero if a target reports a crash, a hang (one input running for more than
# 25 s), a leak, running out of memory or any sanitizer report. The input that did it is
# written to build-asan/fuzz/<target>/findings/ and named in the output; once the fault
# is mended, keep it in tests/fuzz/regressions/<target>/, where the core tests run it.
# Each target starts from tests/fuzz/seeds/<target>/ and tests/fuzz/regressions/<target>/
# and grows its own corpus in build-asan/fuzz/<target>/corpus/ from run to run.
# Runs as root on a fresh machine like the README's commands (it installs Clang).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds="${1:-}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 SECONDS [state|preset ...]" >&2
    exit 2
fi
shift
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(state preset)
for target in "${targets[@]}"; do
    case "$target" in
        state|preset) ;;
        *) echo "fuzz.sh: unknown target '$target' (known: state, preset)" >&2; exit 2 ;;
    esac
done

bash scripts/install-deps.sh sanitizers
bash scripts/build-sanitized.sh asan "${targets[@]/#/plindo2_fuzz_}"
source tests/sanitizers/options.sh

failed=()
for target in "${targets[@]}"; do
    work="$root/build-asan/fuzz/$target"
    mkdir -p "$work/corpus" "$work/findings"
    echo "== fuzzing $target for $seconds s (log: $work/last-run.log)"

    # Isolated like the tests: the preset target writes into the preset folder of a
    # scratch HOME. Nice, so that it never starves the machine's other work.
    if nice bash tests/run-isolated.sh "$root/build-asan/tests/fuzz/plindo2_fuzz_$target" \
        -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -max_len=16384 \
        -dict="$root/tests/fuzz/xml.dict" -artifact_prefix="$work/findings/" -print_final_stats=1 \
        "$work/corpus" "$root/tests/fuzz/seeds/$target" "$root/tests/fuzz/regressions/$target" \
        > "$work/last-run.log" 2>&1; then
        grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$work/last-run.log" | sed 's/^/   /'
    else
        failed+=("$target")
        tail -n 60 "$work/last-run.log"
        grep -E "Test unit written to|artifact_prefix" "$work/last-run.log" || true
    fi
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzz.sh: findings in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz.sh: no findings"
