#!/usr/bin/env bash
# Renders the editor's film-strip controls, meter, gain display and value label into
# PNG files for a look by eye, through the gated gallery test of plindo2_gui_tests.
#
#   scripts/render-controls.sh [output-folder] [--docs]
#
# The default folder is build/controls. With --docs the design-size scene is also
# copied to docs/controls.png, and the gain display with a groove playing (twice the
# design size) to docs/display.png. Needs a configured build folder "build" and xvfb-run.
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

make -C "$root/build" -j2 plindo2_gui_tests
mkdir -p "$out"
PLINDO2_CONTROLS_DIR="$out" xvfb-run -a bash "$root/tests/run-isolated.sh" "$root/build/tests/plindo2_gui_tests" --gtest_filter='ControlGallery.*:LiveWindowGallery.*'
echo "Rendered into $out"

if [ "$docs" = 1 ]; then
    mkdir -p "$root/docs"
    cp "$out/scene-1x.png" "$root/docs/controls.png"
    cp "$out/display-2x.png" "$root/docs/display.png"
    echo "Copied the scene to docs/controls.png and the display to docs/display.png"
fi
