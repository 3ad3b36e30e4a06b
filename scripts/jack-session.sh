# Sourced (bash) by the scripts that run the Standalone or jalv on a virtual display,
# scripts/measure-memory.sh and scripts/render-screenshots.sh:
#
#   source "$root/scripts/jack-session.sh"
#   start_jack <log file>      a JACK server on its dummy driver at 48 kHz, 512 frames
#   pids+=($!)                 after starting a program: it is ended when the script ends
#   store_size_ratio <ratio>   the window size the editor opens at
#
# Every process in `pids` (the server first) is ended and waited for when the sourcing
# script exits.

pids=()

cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

start_jack() {
    jackd --no-realtime -d dummy -r 48000 -p 512 > "$1" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
}

store_size_ratio() {
    # The editor keeps its size in the file common to all users (root) or the user's own.
    for folder in /var/.Plindo2 "$HOME/.Plindo2"; do
        mkdir -p "$folder" 2>/dev/null &&
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="sizeRatio" val="%s"/>\n</PROPERTIES>\n' "$1" \
                > "$folder/Plindo2.settings" 2>/dev/null || true
    done
}
