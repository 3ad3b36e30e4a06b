#!/usr/bin/env bash
# The whole test suite: install what is missing, build, and run every test under a
# virtual display (the editor's components need one).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

# The validators (pluginval, Steinberg's VST3 validator) and lv2bench come from the
# shared tools beside the repository (../shared/tools unless the build was pointed
# elsewhere); CI always has them.
tools=$(sed -n 's/^PLINDO2_SHARED_TOOLS_DIR:PATH=//p' build/CMakeCache.txt)
for tool in validators lv2bench; do
    if [ ! -d "$tools/$tool" ]; then
        echo "test.sh: no $tools/$tool: the $tool runs are skipped"
    fi
done

cd build
xvfb-run -a ctest --output-on-failure --no-tests=error
