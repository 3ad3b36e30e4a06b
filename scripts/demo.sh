#!/usr/bin/env bash
# The main job: install what is missing, build the plug-in (VST3, LV2, Standalone),
# the render tool and everything else, then render the built-in demo loop.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

mkdir -p out
build/tools/plindo2-render --out-dir out "$@"
echo "Demo written to $(pwd)/out (plindo2-demo-dry.wav, plindo2-demo-pumped.wav)"
echo "Plug-ins built in $(pwd)/build/Plindo2_artefacts/Release (VST3/, LV2/, Standalone/)"
