#!/usr/bin/env bash
# Screenshots of the Standalone in a real window on a virtual display, with audio
# running through a JACK server on its dummy driver (no sound hardware needed) and a
# metronome playing into the plug-in, so the gain display and the meter move:
#
#   window-0.9x.png, window-1x.png,        the window at four scales (0.9 is the
#   window-1.5x.png, window-2x.png          smallest, where captions stay readable)
#   window-1x-later.png                     the same a moment later
#   pages-rhythm-1x.png, pages-blend-1x.png the lower panel's RHYTHM, TRIGGER, BLEND
#   pages-rhythm-2x.png, pages-blend-2x.png and SHAPE pages (the window's foot, at 1
#   pages-trigger-1x.png, pages-trigger-2x.png and 2 times; SHAPE with the drawn shape),
#   pages-shape-1x.png, pages-shape-2x.png  and
#   window-shape-1x.png, window-shape-2x.png the window with its curve editor
#   preset-menu-1x.png                      the preset menu open
#   save-dialog-1x.png                      the save dialog open
#
# and the LV2 in jalv.gtk3 (its window embedded in jalv's, below jalv's menu bar), as
# it opens and after jalv's window is given each size in turn:
#
#   lv2-jalv-open.png, lv2-jalv-700x700.png, lv2-jalv-302x1100.png,
#   lv2-jalv-200x452.png, lv2-jalv-802x1733.png
#
#   scripts/render-screenshots.sh [output-folder] [--docs]
#
# The default folder is build/screenshots. With --docs the 1x window, the menu and the
# dialog are also copied to docs/window.png, docs/preset-menu.png and docs/save-dialog.png,
# and the 1x pages to docs/pages-rhythm.png, docs/pages-trigger.png, docs/pages-blend.png
# and docs/pages-shape.png, and the 1x window with its curve editor to
# docs/window-shape.png (the README shows them).
# Everything runs in a scratch home (tests/run-isolated.sh): no settings or presets of
# the real user are read or written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" = "--inside" ]; then
    shift
    out=$1
    standalone=$2
    lv2_folder=$3

    source "$root/scripts/jack-session.sh"
    start_jack "$out/jackd.log"
    # Short low tones on every eighth at 120 bpm: something for the pump to shape.
    jack_metro --name metro --bpm 240 --frequency 110 --amplitude 0.7 --duration 200 > /dev/null 2>&1 &
    pids+=($!)

    presets="$HOME/.config/Application Support/Trelvik/Presets/Plindo2"
    mkdir -p "$presets/Bass" "$presets/Drums"
    preset() { # name, depth, tempo sync (0/1), free rate in Hz, note value index, attack bias, release bias
        printf '<?xml version="1.0" encoding="UTF-8"?>\n<Plindo2 presetName="%s"><PARAM id="FlushDepth" value="%s"/><PARAM id="FlushSyncOn" value="%s"/><PARAM id="FlushRate" value="%s"/><PARAM id="TimeRateSync" value="%s"/><PARAM id="FlushAtackBias" value="%s"/><PARAM id="FlushReleaseBias" value="%s"/><PARAM id="LowMidCrossoverFreq" value="60"/><PARAM id="MidHighCrossoverFreq" value="8000"/></Plindo2>\n' \
            "$(basename "$1")" "$2" "$3" "$4" "$5" "$6" "$7" > "$presets/$1.preset"
    }
    # The Standalone has no transport, so the first preset runs free to show the pump moving.
    preset "Bass/Deep Duck" 0.8 0 2 3 0.25 1.4
    preset "Bass/Sub Breathe" 0.6 1 5 5 0.7 0.6
    preset "Big Room Pump" 0.85 1 5 3 0.35 1.2
    preset "Drums/Tight Kick" 0.7 1 5 2 0.3 0.4
    preset "Gentle Sidechain" 0.4 0 1.5 3 0.5 0.8
    preset "Half Time Swell" 0.75 1 5 4 1.1 1.6

    for scale in 0.9 1 1.5 2; do
        tag="${scale}x"

        store_size_ratio "$scale"
        # The Standalone's own settings: JACK, input not muted, window at the top left.
        mkdir -p "$HOME/.config"
        cat > "$HOME/.config/Plindo2.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="windowX" val="0"/>
  <VALUE name="windowY" val="0"/>
</PROPERTIES>
XML

        "$standalone" > "$out/standalone-$tag.log" 2>&1 &
        app=$!
        pids+=("$app")
        window=$(xdotool search --sync --onlyvisible --pid "$app" --name Plindo2 | head -n 1)
        sleep 1

        for port in $(jack_lsp | grep -i '^Plindo2:.*in'); do
            jack_connect metro:240_bpm "$port" 2> /dev/null || true
        done

        # Where the editor sits: the bottom of the window, inside its border.
        eval "$(xdotool getwindowgeometry --shell "$window")"
        # (The smallest window is 361 x 769.)
        editorWidth=$(awk -v s="$scale" 'BEGIN { w = int(401 * s + 0.001); printf "%d", w < 361 ? 361 : w }')
        editorHeight=$(awk -v s="$scale" 'BEGIN { h = int(854 * s + 0.001); printf "%d", h < 769 ? 769 : h }')
        border=$(( (WIDTH - editorWidth) / 2 ))
        editorX=$(( X + border ))
        editorY=$(( Y + HEIGHT - border - editorHeight ))
        at() { # design x, design y -> screen position
            awk -v x="$1" -v y="$2" -v s="$scale" -v ex="$editorX" -v ey="$editorY" \
                'BEGIN { printf "%d %d", ex + x * s, ey + y * s }'
        }
        shot() { # file, extra height below the editor
            import -window root -crop "${editorWidth}x$((editorHeight + ${2:-0}))+${editorX}+${editorY}" +repage "$out/$1"
        }
        lower_panel_shot() { # file: the design from y 700 down
            read -r px py <<< "$(at 0 700)"
            import -window root -crop "${editorWidth}x$((editorY + editorHeight - py))+${px}+${py}" +repage "$out/$1"
        }

        # Step to a preset with the next button, then let the display fill.
        xdotool mousemove $(at 254 44) click 1
        sleep 2.5
        shot "window-$tag.png"

        if [ "$tag" = 1x ] || [ "$tag" = 2x ]; then
            # The RHYTHM page is the one shown at first; then the TRIGGER and BLEND tabs.
            lower_panel_shot "pages-rhythm-$tag.png"
            xdotool mousemove $(at 196 724) click 1
            sleep 0.5
            lower_panel_shot "pages-trigger-$tag.png"
            xdotool mousemove $(at 271 724) click 1
            sleep 0.5
            lower_panel_shot "pages-blend-$tag.png"
            xdotool mousemove $(at 121 724) click 1
            sleep 0.3
        fi

        if [ "$tag" = 1x ]; then
            sleep 0.5
            shot "window-1x-later.png"

            # The menu with the factory sub-menu open (Bass, Big Room Pump, Drums, Factory...).
            xdotool mousemove $(at 115 43) click 1
            sleep 0.8
            xdotool mousemove $(at 80 117)
            sleep 1
            shot "preset-menu-1x.png"
            xdotool key Escape
            sleep 0.3
            xdotool mousemove 5 5 click 1
            sleep 0.3

            xdotool mousemove $(at 289 44) click 1
            sleep 1
            shot "save-dialog-1x.png"
            xdotool key Escape
            sleep 0.3
        fi

        if [ "$tag" = 1x ] || [ "$tag" = 2x ]; then
            # The SHAPE page with the drawn shape: the display turns into the curve editor;
            # the snap grid on eighths, the curve's highest point held by the pointer (a
            # press hides the tooltip, and a press without a move changes nothing).
            xdotool mousemove $(at 346 724) click 1
            sleep 0.3
            xdotool mousemove $(at 136 803) click 1
            sleep 0.3
            xdotool mousemove $(at 236 797) click 1
            sleep 0.3
            xdotool mousemove $(at 169 88) mousedown 1
            sleep 1.5
            shot "window-shape-$tag.png"
            lower_panel_shot "pages-shape-$tag.png"
            xdotool mouseup 1
        fi

        kill "$app"
        wait "$app" 2> /dev/null || true
    done

    # The LV2 in jalv: its window is embedded in jalv's (through suil), which is given
    # the sizes a user or a tiling window manager might give it. The plug-in's design is
    # to follow each, in proportion and centred.
    store_size_ratio 1
    LV2_PATH="$lv2_folder" jalv.gtk3 https://plindo2.trelvik.audio/lv2/plindo2 > "$out/jalv.log" 2>&1 &
    app=$!
    pids+=("$app")
    window=$(xdotool search --sync --all --onlyvisible --pid "$app" --name '^Plindo2$' | head -n 1)
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/lv2-jalv-open.png"

    for size in 700x700 302x1100 200x452 802x1733; do
        xdotool windowsize "$window" "${size%x*}" "${size#*x}"
        sleep 1.5
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "${WIDTH}x${HEIGHT}" = "$size" ] || echo "jalv's window is ${WIDTH}x${HEIGHT}, not $size" >&2
        import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/lv2-jalv-$size.png"
    done

    grep -i "warning\|critical" "$out/jalv.log" >&2 || true
    kill "$app"
    wait "$app" 2> /dev/null || true
    exit 0
fi

out="$root/build/screenshots"
docs=0
for arg in "$@"; do
    case "$arg" in
        --docs) docs=1 ;;
        *) out=$(realpath -m "$arg") ;;
    esac
done

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$root/build" --parallel 2 --target Plindo2_Standalone Plindo2_LV2
standalone="$root/build/Plindo2_artefacts/Release/Standalone/Plindo2"
lv2_folder="$root/build/Plindo2_artefacts/Release/LV2"

mkdir -p "$out"
bash "$root/tests/run-isolated.sh" xvfb-run -a -s "-screen 0 1400x1900x24" \
    bash "$root/scripts/render-screenshots.sh" --inside "$out" "$standalone" "$lv2_folder"
ls -l "$out"/*.png

if [ "$docs" = 1 ]; then
    cp "$out/window-1x.png" "$root/docs/window.png"
    cp "$out/preset-menu-1x.png" "$root/docs/preset-menu.png"
    cp "$out/save-dialog-1x.png" "$root/docs/save-dialog.png"
    cp "$out/pages-rhythm-1x.png" "$root/docs/pages-rhythm.png"
    cp "$out/pages-blend-1x.png" "$root/docs/pages-blend.png"
    cp "$out/pages-trigger-1x.png" "$root/docs/pages-trigger.png"
    cp "$out/pages-shape-1x.png" "$root/docs/pages-shape.png"
    cp "$out/window-shape-1x.png" "$root/docs/window-shape.png"
    echo "Copied the 1x window, the preset menu, the save dialog and the lower panel's pages into docs/"
fi
