#!/usr/bin/env bash
# Photographs Tavelo's windows for the README: starts it on a virtual screen of its own with
# a compositing manager (so that the translucent drop shadow shows) in front of a light
# backdrop, then writes docs/main-window.png; after a click on the menu button and the answer
# stand-in's address typed into the 智能回复 box, docs/settings-window.png (the settings
# window over the main window); and after a click on the button beside that box and on 测试,
# docs/smart-reply-dialog.png (the smart-reply dialog, its model list filled by the
# stand-in). Nothing is saved.
#
# SCALE=2 scripts/screenshot.sh takes them on a screen of device pixel ratio 2
# (QT_SCALE_FACTOR=2) as docs/main-window@2x.png, docs/settings-window@2x.png and
# docs/smart-reply-dialog@2x.png.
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

# The answer stand-in as the language-model service that the smart-reply dialog shows.
standin_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 "$root/tools/answer-standin/answer_standin.py" "$standin_port" \
    --models qwen2.5-1.5b-instruct,standin 2>/dev/null &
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
# The 智能回复 box lies at (96, 176), 256 x 24, in the settings window; its button beside it
# at (356, 176), 20 x 24.
settings=$(xdotool search --sync --onlyvisible --name '^$' | tail -n 1)
eval "$(xdotool getwindowgeometry --shell "$settings")"
xdotool mousemove --sync $((X + 224 * scale)) $((Y + 188 * scale)) click 1
xdotool key ctrl+a
xdotool type --delay 20 "http://127.0.0.1:$standin_port/v1"
xdotool mousemove --sync 1 1
sleep 1
shoot "$out/settings-window$suffix.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "wrote $out/settings-window$suffix.png"

xdotool mousemove --sync $((X + 366 * scale)) $((Y + 188 * scale)) click 1
dialog=$(xdotool search --sync --onlyvisible --name '^智能回复$' | head -n 1)
sleep 2
# Tab from the address box to 模型, and Down picks the first model of the list.
xdotool key Tab Down
eval "$(xdotool getwindowgeometry --shell "$dialog")"
# 测试 lies at (16, 244), 100 x 36, in the dialog.
xdotool mousemove --sync $((X + 66 * scale)) $((Y + 262 * scale)) click 1
xdotool mousemove --sync 1 1
sleep 3
shoot "$out/smart-reply-dialog$suffix.png" "$X" "$Y" "$WIDTH" "$HEIGHT"
echo "wrote $out/smart-reply-dialog$suffix.png"
