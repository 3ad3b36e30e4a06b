#!/usr/bin/env bash
# Regenerates the artwork pictures the README shows:
#   docs/window-preview.png  the editor composed at its 401 x 854 design size
#   docs/artwork-sheet.png   every embedded image (a few frames of each strip)
# Usage: scripts/render-docs-art.sh [build folder, default ./build]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target plindo2_artgen -j2

artgen="$(find "$build/resources/artgen" -type f -name plindo2_artgen -perm -u+x | head -n 1)"
fonts="$(sed -n 's/^PLINDO2_LATO_DIR:PATH=//p' "$build/CMakeCache.txt")"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$root/docs"
"$artgen" --fonts "$fonts" --out "$scratch" \
    --preview "$root/docs/window-preview.png" \
    --sheet "$root/docs/artwork-sheet.png"
ls -l "$root/docs/window-preview.png" "$root/docs/artwork-sheet.png"
