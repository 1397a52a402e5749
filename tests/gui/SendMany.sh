#!/usr/bin/env bash
# Starts the program given, types COUNT messages ("q1", "q2", ...) into its input box, each
# sent with Enter as soon as it is typed, waits until READY_FILE exists (the test makes it once
# it has seen every answer), presses Esc and prints how the program ended: "exit N", or what
# went wrong. Run on a display of its own (xvfb-run -a).
#
#   SendMany.sh PROGRAM COUNT READY_FILE
set -u
program=$1
count=$2
ready=$3

"$program" >/dev/null 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tavelo$' | head -n 1)
if [[ -z "$window" ]]; then
    kill -9 "$pid" 2>/dev/null
    echo "no window"
    exit 1
fi

xdotool windowfocus --sync "$window"
for i in $(seq "$count"); do
    xdotool type --delay 20 "q$i"
    xdotool key Return
done
echo "typed $count"

for _ in $(seq 3000); do
    [[ -e "$ready" ]] && break
    sleep 0.1
done
if [[ ! -e "$ready" ]]; then
    kill -9 "$pid"
    echo "not ready"
    exit 1
fi

xdotool windowfocus --sync "$window"
xdotool key Escape
for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    echo "still running"
    exit 1
fi
wait "$pid"
echo "exit $?"
