#!/usr/bin/env bash
# The whole test suite: install what is missing, build, and run every test under a
# virtual display (the editor's components need one).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
bash scripts/build.sh

cd build
xvfb-run -a ctest --output-on-failure --no-tests=error
