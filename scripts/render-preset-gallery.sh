#!/usr/bin/env bash
# Redraws docs/presets/, one picture per factory preset (presets/factory/*.preset): the
# pump's gain over two bars at 120 bpm, taken from the engine while it plays the demo
# loop, in front of the loop's input and output waveforms. The README shows them.
# Usage: scripts/render-preset-gallery.sh [build folder, default ./build]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target plindo2-gallery -j2

fonts="$(sed -n 's/^PLINDO2_LATO_DIR:PATH=//p' "$build/CMakeCache.txt")"

# The plug-in installs its factory presets into the user's preset folder when it is
# first prepared: let it do that in a folder of its own.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$root/docs/presets"
rm -f "$root"/docs/presets/*.png
HOME="$scratch" XDG_CONFIG_HOME="$scratch/.config" \
    "$build/tools/plindo2-gallery" --fonts "$fonts" --out "$root/docs/presets" "$root"/presets/factory/*.preset
