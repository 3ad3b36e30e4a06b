#!/usr/bin/env bash
# Runs a program with HOME and the XDG folders pointing into a fresh temporary folder,
# so that it neither reads nor writes the real user's presets and settings.
#
# Run as root, the framework keeps "common to all users" settings under /var. There the
# program runs in a private mount namespace where /var is an overlay whose changes land
# in the temporary folder: it sees the machine's /var but none of an earlier run's files,
# and leaves none behind.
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

if [ "$(id -u)" -ne 0 ]; then
    "$@"
    exit
fi

mkdir -p "$scratch/var-changes" "$scratch/var-work"
overlay="lowerdir=/var,upperdir=$scratch/var-changes,workdir=$scratch/var-work"
if ! unshare --mount true 2>/dev/null; then
    echo "run-isolated.sh: running as root needs a private mount namespace (unshare --mount) to keep /var untouched" >&2
    exit 1
fi
# shellcheck disable=SC2016
exec_in_namespace='mount -t overlay overlay -o "$1" /var || { echo "run-isolated.sh: cannot overlay /var" >&2; exit 1; }; shift; exec "$@"'
unshare --mount --propagation private bash -c "$exec_in_namespace" bash "$overlay" "$@"
