#!/bin/sh
# Runs a command on a private Xvfb display with the openbox window manager, both started here
# and stopped afterwards. Exits 77 (skipped) when Xvfb or openbox is missing.
set -u
command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "Xvfb or openbox missing"; exit 77; }
# Xvfb picks a free display itself and names it, so that tests started side by side never
# share one.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb=$!
openbox_pid=
cleanup() {
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -f "$number_file"
}
trap cleanup EXIT
for i in $(seq 1 100); do
    [ -s "$number_file" ] && break
    sleep 0.1
done
[ -s "$number_file" ] || { echo "Xvfb did not start"; exit 1; }
display=":$(head -n 1 "$number_file")"
DISPLAY=$display openbox >/dev/null 2>&1 &
openbox_pid=$!
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
