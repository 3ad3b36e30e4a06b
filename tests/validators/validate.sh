#!/usr/bin/env bash
# Runs one validator on a built plug-in:
#
#   validate.sh VALIDATORS-FOLDER pluginval|vst3-validator vst3|lv2 PLUGIN-BINARY [pluginval options]
#
# The binary is the one the build made (inside the bundle); the validators get the
# bundle. pluginval runs at strictness 10 and must end with SUCCESS; Steinberg's VST3
# validator runs in extensive mode and must report no failed test.
set -euo pipefail

validators=$1 tool=$2 format=$3 binary=$4
shift 4

case "$format" in
    vst3) bundle=$(cd "$(dirname "$binary")/../.." && pwd) ;; # <bundle>/Contents/<arch>/<binary>
    lv2) bundle=$(cd "$(dirname "$binary")" && pwd) ;;        # <bundle>/<binary>
    *) echo "validate.sh: unknown format $format" >&2; exit 2 ;;
esac

log=$(mktemp)
trap 'rm -f "$log"' EXIT

case "$tool" in
    pluginval)
        status=0
        "$validators/pluginval" --strictness-level 10 "$@" --validate "$bundle" 2>&1 | tee "$log" || status=$?
        if [ "$status" -ne 0 ] || [ "$(tail -n 1 "$log" | tr -d '[:space:]')" != SUCCESS ]; then
            echo "validate.sh: pluginval failed on $bundle (exit $status)" >&2
            exit 1
        fi
        ;;
    vst3-validator)
        "$validators/vst3-validator" -e "$bundle" 2>&1 | tee "$log" || true
        result=$(grep -E 'Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -n 1 || true)
        if [ -z "$result" ] || ! grep -qE ', 0 tests failed' <<< "$result"; then
            echo "validate.sh: the VST3 validator failed on $bundle: ${result:-no result line}" >&2
            exit 1
        fi
        ;;
    *) echo "validate.sh: unknown validator $tool" >&2; exit 2 ;;
esac
