#!/usr/bin/env bash
# Kicks on a second track reach the LV2's side-chain in a headless Ardour session and
# pump the first track; without the side-chain the track stays level. Needs ardour7-lua
# (skipped with 77 without it). Run through tests/run-isolated.sh: the session and the
# Lua sources live in the temporary HOME.
#   sidechain-session.sh <folder holding Plindo2.lv2> <plug-in URI>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v ardour7-lua > /dev/null || { echo "ardour7-lua is not installed"; exit 77; }

scripts="$HOME/.config/ardour7/scripts"
mkdir -p "$scripts"
cp "$here/kick-source.lua" "$here/tone-source.lua" "$scripts/"
export LV2_PATH="$1:/usr/lib/lv2" PLUGIN_URI="$2"

run() {
    export SIDECHAIN=$1 SESSION_DIR="$HOME/session-$1"
    timeout 120 ardour7-lua "$here/sidechain-session.lua" 2>&1 | grep -E "^(rolling|error|plug-in)" || true
}

with=$(run 1)
without=$(run 0)
echo "with the side-chain: $with"
echo "without: $without"
dipped() { sed -n 's/.*rolling true .* dipped \([0-9]*\).*/\1/p' <<< "$1"; }
[ -n "$(dipped "$with")" ] && [ -n "$(dipped "$without")" ] || { echo "FAIL: the session did not roll"; exit 1; }
grep -q "plug-in inputs 4" <<< "$with" || { echo "FAIL: the side-chain is not among the plug-in's inputs"; exit 1; }
# Kicks every half second for 3 s: dips of about 60 ms each (the meter falls slowly).
[ "$(dipped "$with")" -ge 10 ] || { echo "FAIL: the kicks did not pump the track"; exit 1; }
[ "$(dipped "$without")" -eq 0 ] || { echo "FAIL: the track pumped without kicks"; exit 1; }
echo "PASS"
