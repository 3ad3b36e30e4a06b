#!/usr/bin/env bash
# Runs a test program with HOME and the XDG folders pointing into a fresh temporary
# folder, so that it neither reads nor writes the real user's presets and settings.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plindo2-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/home/.config"
export XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CACHE_HOME="$scratch/home/.cache"
export PLINDO2_TEST_SCRATCH="$scratch"
cd "$scratch"
"$@"
