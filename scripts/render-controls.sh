#!/usr/bin/env bash
# Renders the editor's controls, meter, gain display, dialogs, menus and the running
# window into PNG files for a look by eye, with the tool plindo2-pictures.
#
#   scripts/render-controls.sh [output-folder] [--docs]
#
# The default folder is build/controls. With --docs the design-size scene is also
# copied to docs/controls.png, the gain display with a groove playing (twice the design
# size) to docs/display.png, and the sheet of the controls drawn in code to
# docs/controls-sheet.png. Needs a configured build folder "build" and xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build/controls"
docs=0

for arg in "$@"; do
    case "$arg" in
        --docs) docs=1 ;;
        *) out=$(realpath -m "$arg") ;;
    esac
done

cmake --build "$root/build" --parallel 2 --target plindo2-pictures
mkdir -p "$out"
# In a scratch home: the plug-in installs its factory presets and keeps the window's size.
xvfb-run -a bash "$root/tests/run-isolated.sh" "$root/build/tools/plindo2-pictures" "$out"
echo "Rendered into $out"

if [ "$docs" = 1 ]; then
    mkdir -p "$root/docs"
    cp "$out/scene-1x.png" "$root/docs/controls.png"
    cp "$out/display-2x.png" "$root/docs/display.png"
    cp "$out/controls-sheet.png" "$root/docs/controls-sheet.png"
    echo "Copied the scene to docs/controls.png, the display to docs/display.png and the sheet to docs/controls-sheet.png"
fi
