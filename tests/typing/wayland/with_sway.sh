#!/bin/sh
# Runs a command as a native Wayland client of a headless sway (no GPU, no input devices),
# stopped afterwards. Sway refuses to run as root: under root it runs as nobody, and the
# command reaches its socket by path. Exits 77 (skipped) when sway is missing or cannot start.
set -u
command -v sway >/dev/null || { echo "sway missing"; exit 77; }
runtime=$(mktemp -d)         # sway's
client_runtime=$(mktemp -d)  # the command's
config=$runtime.conf
printf 'output HEADLESS-1 resolution 1280x800\ndefault_border none\n' > "$config"
chmod 644 "$config"
if [ "$(id -u)" -eq 0 ]; then
    user=nobody
    group=$(id -gn "$user" 2>/dev/null || echo nogroup)
    chown "$user:$group" "$runtime"
    as_sway_user="setpriv --reuid=$user --regid=$group --clear-groups"
else
    as_sway_user=
fi
chmod 700 "$runtime" "$client_runtime"
XDG_RUNTIME_DIR=$runtime WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    $as_sway_user sway -c "$config" >"$runtime.log" 2>&1 &
sway_pid=$!
cleanup() {
    kill "$sway_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime" "$client_runtime" "$config" "$runtime.log"
}
trap cleanup EXIT
socket=
for i in $(seq 1 50); do
    socket=$(ls "$runtime" 2>/dev/null | grep -E '^wayland-[0-9]+$' | head -n 1)
    [ -n "$socket" ] && break
    sleep 0.1
done
if [ -z "$socket" ]; then
    echo "sway did not start:"; cat "$runtime.log"; exit 77
fi
XDG_RUNTIME_DIR=$client_runtime WAYLAND_DISPLAY=$runtime/$socket QT_QPA_PLATFORM=wayland "$@"
