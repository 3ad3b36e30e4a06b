#!/usr/bin/env bash
# Resident memory of the plug-in's hosts on a virtual display, in MB (VmRSS, and VmHWM,
# the most the process ever held), once the window has opened and its artwork has
# settled:
#
#   - the Standalone, its window at 0.9 (the smallest), 1 and 2;
#   - jalv.gtk3 hosting the LV2 with its window at 0.9, 1 and 2, jalv.gtk3 showing its
#     own generic controls instead, and the console jalv hosting it without any window
#     (jalv.gtk3 cannot close the plug-in's window and go on);
#   - the window opened and closed inside one process, at each scale (the memory bench,
#     build/bench/plindo2_memory_bench).
#
#   scripts/measure-memory.sh
#
# Everything runs in a scratch home (tests/run-isolated.sh), with a JACK server on its
# dummy driver for jalv and the Standalone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
settle=${PLINDO2_MEMORY_SETTLE:-6}

if [ "${1:-}" = "--inside" ]; then
    shift
    standalone=$1
    lv2_folder=$2
    memory_bench=$3
    uri=https://plindo2.trelvik.audio/lv2/plindo2

    source "$root/scripts/jack-session.sh"
    start_jack "$HOME/jackd.log"

    memory_of() { # pid -> "rss hwm" in MB
        awk '/^VmRSS:/ { rss = $2 } /^VmHWM:/ { hwm = $2 } END { printf "%7.1f %7.1f", rss / 1024, hwm / 1024 }' "/proc/$1/status"
    }
    report() { # what, pid
        printf '%-34s %s\n' "$1" "$(memory_of "$2")"
    }

    mkdir -p "$HOME/.config"
    cat > "$HOME/.config/Plindo2.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="windowX" val="0"/>
  <VALUE name="windowY" val="0"/>
</PROPERTIES>
XML

    printf '%-34s %7s %7s\n' "MB" "VmRSS" "VmHWM"

    for scale in 0.9 1 2; do
        store_size_ratio "$scale"
        "$standalone" > "$HOME/standalone.log" 2>&1 &
        app=$!
        pids+=("$app")
        xdotool search --sync --onlyvisible --pid "$app" --name Plindo2 > /dev/null
        sleep "$settle"
        report "Standalone, window at $scale" "$app"
        kill "$app"
        wait "$app" 2> /dev/null || true
    done

    for scale in 0.9 1 2; do
        store_size_ratio "$scale"
        LV2_PATH="$lv2_folder" jalv.gtk3 "$uri" > "$HOME/jalv.log" 2>&1 &
        app=$!
        pids+=("$app")
        xdotool search --sync --all --onlyvisible --pid "$app" --name '^Plindo2$' > /dev/null
        sleep "$settle"
        report "jalv.gtk3, window at $scale" "$app"
        kill "$app"
        wait "$app" 2> /dev/null || true
    done

    # The same host with its own generic controls instead of the plug-in's window: what
    # jalv.gtk3's own window costs.
    LV2_PATH="$lv2_folder" jalv.gtk3 -g "$uri" > "$HOME/jalv-generic.log" 2>&1 &
    app=$!
    pids+=("$app")
    xdotool search --sync --all --onlyvisible --pid "$app" --name '^Plindo2$' > /dev/null
    sleep "$settle"
    report "jalv.gtk3 -g, generic controls" "$app"
    kill "$app"
    wait "$app" 2> /dev/null || true

    # The console host reads commands from its input: a pipe this shell holds open keeps
    # it running.
    mkfifo "$HOME/jalv-input"
    exec 3<> "$HOME/jalv-input"
    LV2_PATH="$lv2_folder" jalv "$uri" <&3 > "$HOME/jalv-console.log" 2>&1 &
    app=$!
    pids+=("$app")
    for _ in $(seq 100); do jack_lsp 2>/dev/null | grep -qi plindo2 && break; sleep 0.1; done
    sleep "$settle"
    report "jalv, no window" "$app"
    kill "$app"
    wait "$app" 2> /dev/null || true

    echo
    "$memory_bench"
    exit 0
fi

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" --parallel 2 --target Plindo2_Standalone Plindo2_LV2 plindo2_memory_bench
bash "$root/tests/run-isolated.sh" xvfb-run -a -s "-screen 0 1400x1900x24" \
    bash "$root/scripts/measure-memory.sh" --inside "$root/build/Plindo2_artefacts/Release/Standalone/Plindo2" \
    "$root/build/Plindo2_artefacts/Release/LV2" "$root/build/bench/plindo2_memory_bench"
