#!/bin/sh
# Runs a command on a private Xvfb display with the openbox window manager, both started here
# and stopped afterwards. Exits 77 (skipped) when Xvfb or openbox is missing.
set -u
command -v Xvfb >/dev/null && command -v openbox >/dev/null || { echo "Xvfb or openbox missing"; exit 77; }
for n in $(seq 140 199); do
    [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
openbox_pid=
cleanup() { [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT
for i in $(seq 1 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    [ -e "/tmp/.X11-unix/X${display#:}" ] && sleep 0.2 && break
    sleep 0.1
done
DISPLAY=$display openbox >/dev/null 2>&1 &
openbox_pid=$!
sleep 1
DISPLAY=$display QT_QPA_PLATFORM=xcb "$@"
