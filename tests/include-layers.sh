#!/usr/bin/env bash
# Fails when a product source includes a header of a folder above its own. The folders,
# top to bottom: the window (editor/), the processor (plugin/), the presets (presets/),
# the audio (dsp/), file input and output (files/). A folder may include its own headers
# and those of any folder below it.
#   bash tests/include-layers.sh [repository root]
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

layers=(files dsp presets plugin editor)

rank()
{
    local i
    for i in "${!layers[@]}"; do
        [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }
    done
    echo -1
}

# Includes that still run upwards, each "file -> header" (none now; an exception goes
# here with the reason it cannot be avoided).
known=()

failures=0
seen=()

while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/^[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<< "$line")
    from=$(rank "${file%%/*}")
    to=$(rank "${header%%/*}")

    if ((to > from)); then
        entry="$file -> $header"
        seen+=("$entry")

        if ! printf '%s\n' "${known[@]}" | grep -qxF "$entry"; then
            echo "wrong way: $entry (${file%%/*}/ is below ${header%%/*}/)"
            failures=$((failures + 1))
        fi
    fi
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "${layers[@]}" --include='*.h' --include='*.cpp')

# An exception that no longer occurs is taken off the list, so it cannot come back
# unnoticed.
for entry in "${known[@]}"; do
    if ! printf '%s\n' "${seen[@]}" | grep -qxF "$entry"; then
        echo "no longer included, remove it from the list in $0: $entry"
        failures=$((failures + 1))
    fi
done

if ((failures > 0)); then
    exit 1
fi

echo "includes run one way: ${layers[*]} (bottom to top)"
