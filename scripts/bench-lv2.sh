#!/usr/bin/env bash
# Times the built LV2 against the peer chain (LSP 3-band crossover, Calf Pulsator, LSP
# compressor) in paired lv2bench runs, one per block size, and prints ns per frame and
# the ratio (ours over the chain) for each:
#
#   scripts/bench-lv2.sh [BLOCK ...]        default: 64 512 2048
#
# Needs the LV2 and lv2bench built (scripts/build.sh Plindo2_LV2 plindo2_lv2bench) and
# the peers from Debian's lsp-plugins-lv2 and calf-plugins. Overrides: LV2BENCH (the
# program), PLINDO2_LV2_DIR (the folder holding Plindo2.lv2), SECONDS_PER_REP, REPS,
# KEEP_TSV (a file the summary lines are appended to), OURS_EXTRA (more parameter
# settings for the plug-in, e.g. "FlushTrigger=3" for the kick detector on the input).
# The plug-in runs with a scratch home, so its preset folder lands there and goes with it.
set -euo pipefail
cd "$(dirname "$0")/.."

lv2bench=${LV2BENCH:-$PWD/build/tests/lv2/lv2bench/build/lv2bench}
lv2_dir=${PLINDO2_LV2_DIR:-$PWD/build/Plindo2_artefacts/Release/LV2}
seconds=${SECONDS_PER_REP:-10}
reps=${REPS:-5}
blocks=("$@")
[ "${#blocks[@]}" -gt 0 ] || blocks=(64 512 2048)

for needed in "$lv2bench" "$lv2_dir/Plindo2.lv2/manifest.ttl"; do
    if [ ! -e "$needed" ]; then
        echo "bench-lv2.sh: $needed is missing (build Plindo2_LV2 and plindo2_lv2bench first)" >&2
        exit 2
    fi
done

for peer in crossover_stereo.ttl Pulsator.ttl; do
    if ! find /usr/lib/lv2 -name "$peer" -print -quit 2>/dev/null | grep -q .; then
        echo "bench-lv2.sh: the peer plug-ins are missing (apt-get install lsp-plugins-lv2 calf-plugins)" >&2
        exit 2
    fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share"
mkdir -p "$HOME"

printf '%-6s %12s %12s %8s %17s\n' block "ours ns/fr" "chain ns/fr" ratio "ratio min-max"

for block in "${blocks[@]}"; do
    tsv="$scratch/b$block.tsv"
    LV2_PATH="$lv2_dir:/usr/lib/lv2" "$lv2bench" -b "$block" -s "$seconds" -n "$reps" --bpm 120 --time every --tsv "$tsv" \
        @chain http://lsp-plug.in/plugins/lv2/crossover_stereo frs_1=1 sf_1=200 frs_2=1 sf_2=2000 frs_4=0 frs_6=0 ife_l=0 ofe_l=0 ife_r=0 ofe_r=0 \
        + http://calf.sourceforge.net/plugins/Pulsator timing=3 \
        + http://lsp-plug.in/plugins/lv2/compressor_stereo \
        :: @ours https://plindo2.trelvik.audio/lv2/plindo2 CompOn=1 FlushComp=12 LowMidCrossoverFreq=200 MidHighCrossoverFreq=2000 \
        ${OURS_EXTRA:-} > "$scratch/b$block.log" 2>&1 || { cat "$scratch/b$block.log" >&2; exit 1; }

    # Columns: 1 label, 6 ns/frame median, 13 ratio median, 14 and 15 its range.
    awk -F '\t' -v block="$block" '
        $1 == "chain" { chain = $6 }
        $1 == "ours" { ours = $6; ratio = $13; low = $14; high = $15 }
        END { printf "%-6s %12.2f %12.2f %8.3f %8.3f-%-8.3f\n", block, ours, chain, ratio, low, high }' "$tsv"

    if [ -n "${KEEP_TSV:-}" ]; then
        cat "$tsv" >> "$KEEP_TSV"
    fi
done
