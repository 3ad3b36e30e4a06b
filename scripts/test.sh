#!/usr/bin/env bash
# The whole test suite: install what is missing, build, and run every test under a
# virtual display (the editor's components need one).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

# The validators (pluginval, Steinberg's VST3 validator) and lv2bench come from the
# shared tools beside the repository; CI always has them.
if [ ! -d ../shared/tools/validators ]; then
    echo "test.sh: no ../shared/tools/validators: the validator runs are skipped"
fi
if [ ! -d ../shared/tools/lv2bench ]; then
    echo "test.sh: no ../shared/tools/lv2bench: the lv2bench renders are skipped"
fi

cd build
xvfb-run -a ctest --output-on-failure --no-tests=error
