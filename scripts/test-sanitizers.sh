#!/usr/bin/env bash
# The tests under sanitizers, built with Clang in build folders of their own:
#
#   asan   the core and GUI test suites with AddressSanitizer + UndefinedBehaviorSanitizer
#          (build-asan/, shared with scripts/fuzz.sh), run by ctest under a virtual display
#   tsan   the concurrency stress test with ThreadSanitizer (build-tsan/): audio, automation
#          and message threads at once, for PLINDO2_STRESS_SECONDS (default 60)
#
#   scripts/test-sanitizers.sh [asan] [tsan]      (both when none is named)
#
# Exits 0 only when every test passes without a single sanitizer report. Reports that
# come from the framework or system libraries are suppressed by tests/sanitizers/*.supp,
# each line with its reason. Runs as root on a fresh machine like the README's commands
# (it installs Clang).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

parts=("$@")
[ "${#parts[@]}" -gt 0 ] || parts=(asan tsan)
for part in "${parts[@]}"; do
    case "$part" in
        asan|tsan) ;;
        *) echo "usage: $0 [asan] [tsan]" >&2; exit 2 ;;
    esac
done

bash scripts/install-deps.sh sanitizers
source tests/sanitizers/options.sh

for part in "${parts[@]}"; do
    if [ "$part" = asan ]; then
        echo "== AddressSanitizer + UndefinedBehaviorSanitizer: core and GUI tests"
        bash scripts/build-sanitized.sh asan plindo2_core_tests plindo2_gui_tests
        (cd build-asan && xvfb-run -a ctest --output-on-failure --no-tests=error)
    else
        echo "== ThreadSanitizer: concurrency stress test"
        bash scripts/build-sanitized.sh tsan plindo2_gui_tests
        PLINDO2_STRESS_SECONDS="${PLINDO2_STRESS_SECONDS:-60}" xvfb-run -a bash tests/run-isolated.sh \
            "$root/build-tsan/tests/plindo2_gui_tests" --gtest_filter='ConcurrencyStress.*'
    fi
done
echo "test-sanitizers.sh: no failures and no sanitizer reports"
