#!/usr/bin/env bash
# Photographs Tavelo's windows for the README: starts it on a virtual screen of its own with
# a compositing manager (so that the translucent drop shadow shows) in front of a light
# backdrop, then writes docs/main-window.png and, after a click on the menu button,
# docs/settings-window.png (the settings window over the main window).
#
# SCALE=2 scripts/screenshot.sh takes them on a screen of device pixel ratio 2
# (QT_SCALE_FACTOR=2) as docs/main-window@2x.png and docs/settings-window@2x.png.
set -euo pipefail
scale=${SCALE:-1}
suffix=$([[ $scale == 1 ]] && echo "" || echo "@${scale}x")

if [[ "${1:-}" != --on-screen ]]; then
    source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
    size=$((1280 * scale))x$((1024 * scale))
    exec xvfb-run -a -s "-screen 0 ${size}x24 -noreset" "$TAVELO_ROOT/scripts/screenshot.sh" \
        --on-screen "$TAVELO_ROOT"
fi

root=$2
app="$root/build/src/app/tavelo"
out="$root/docs"
mkdir -p "$out"
work=$(mktemp -d)
pids=()
finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap finish EXIT

# A light backdrop window under everything, so the shadow has something to fall on.
convert -size $((1280 * scale))x$((1024 * scale)) xc:'#dfe3e8' "$work/backdrop.png"
display -geometry +0+0 -borderwidth 0 -immutable "$work/backdrop.png" &
pids+=($!)
xdotool search --sync --onlyvisible --name 'backdrop' >/dev/null

picom --backend xrender --config /dev/null &
pids+=($!)

QT_SCALE_FACTOR=$scale "$app" &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Tavelo$' | head -n 1)
# The chat page and the shadow are drawn a moment after the window appears.
sleep 5

# Crops the screen to the rectangle x, y, width, height grown by a margin on every side.
shoot() {
    local margin=$((24 * scale))
    import -window root -crop "$(($4 + 2 * margin))x$(($5 + 2 * margin))+$(($2 - margin))+$(($3 - margin))" \
        +repage "$1"
}

# A short exchange: the fixed reply, then a typed message and the bot's answer (the fallback
# reply when the answer service cannot be reached).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 428 * scale)) $((Y + 410 * scale)) click 1
xdotool windowfocus --sync "$window"
xdotool type --delay 30 "Hello, bot"
xdotool key Return
xdotool mousemove --sync 1 1
sleep 8
shoot "$out/main-window$suffix.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "wrote $out/main-window$suffix.png"

# The menu button sits at (432, 0), 32 x 30, in the title bar.
xdotool mousemove --sync $((X + 448 * scale)) $((Y + 15 * scale)) click 1
xdotool mousemove --sync 1 1
sleep 3
shoot "$out/settings-window$suffix.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "wrote $out/settings-window$suffix.png"
