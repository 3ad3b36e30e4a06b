#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on a fresh Debian 12
# machine. Safe to run again: apt-get skips what is already there.
#
#   scripts/install-deps.sh [sanitizers] [bench]
#
# "sanitizers" adds what scripts/test-sanitizers.sh and scripts/fuzz.sh need on top;
# "bench" the peer plug-ins scripts/bench-lv2.sh times the LV2 against.
set -euo pipefail

packages=(
    # toolchain and the framework (patch applies patches/juce to a copy of its modules)
    cmake g++ make pkg-config ccache patch juce-modules-source
    # headers and libraries the framework's modules build against
    libasound2-dev libjack-jackd2-dev ladspa-sdk
    libfreetype-dev libfontconfig1-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    libglu1-mesa-dev mesa-common-dev
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # LV2 tests: reading the bundle and driving the plug-in through lilv, lv2bench
    liblilv-dev lilv-utils lv2-dev
    # the light sans-serif face embedded for value labels and menus
    fonts-lato
    # a display for editor tests and screenshots
    xvfb xauth
    # screenshots of the Standalone and of the LV2 in jalv (scripts/render-screenshots.sh):
    # an audio server without sound hardware, clicks and key presses, screen capture
    jackd2 xdotool imagemagick jalv
    # a real host for a headless session test of the LV2's side-chain (ardour7-lua)
    ardour
)

for group in "$@"; do
    case "$group" in
        # Clang with its sanitizer and libFuzzer runtimes, and the symbolizer for reports
        sanitizers) packages+=(clang libclang-rt-dev llvm) ;;
        # the peer chain: LSP's crossover and compressor, Calf's Pulsator
        bench) packages+=(lsp-plugins-lv2 calf-plugins) ;;
        *) echo "install-deps.sh: unknown group '$group' (known: sanitizers, bench)" >&2; exit 2 ;;
    esac
done

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: run as root (or through sudo) to install packages" >&2
    exit 1
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
