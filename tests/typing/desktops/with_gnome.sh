#!/bin/sh
# Runs a command as a native Wayland client of GNOME's real typing stack: Mutter (GNOME Shell is
# not needed for typing), xdg-desktop-portal with xdg-desktop-portal-gnome, and the permission
# store, on a private session bus. Mutter runs on a virtual monitor, and a helper answers the
# portal's approval dialog through AT-SPI as the user would; or, with VEILNOTE_NESTED set, in a
# window on the X display DISPLAY, where a person watches and answers. Exits 77 (skipped) when the
# stack is not installed or does not come up.
set -u
here=$(dirname "$(readlink -f "$0")")
for need in mutter dbus-run-session /usr/bin/python3 /usr/libexec/xdg-desktop-portal \
    /usr/libexec/xdg-desktop-portal-gnome /usr/libexec/xdg-permission-store; do
    command -v "$need" >/dev/null || { echo "GNOME stack missing: $need"; exit 77; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "GNOME stack missing: AT-SPI for Python"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/data/dbus-1/services"
chmod 700 "$work/run"
# The document portal would mount a FUSE file system in the runtime folder; typing needs none of
# it, and the session's own service folder comes first.
printf '[D-BUS Service]\nName=org.freedesktop.portal.Documents\nExec=/bin/false\n' \
    > "$work/data/dbus-1/services/org.freedesktop.portal.Documents.service"
if [ -n "${VEILNOTE_NESTED:-}" ]; then
    [ -n "${DISPLAY:-}" ] || { echo "VEILNOTE_NESTED needs an X display"; exit 1; }
    output="--nested"
    approver=
else
    output="--headless --virtual-monitor 1280x800"
    approver="$here/approve_remote_desktop.py"
fi
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" XDG_CURRENT_DESKTOP=GNOME \
    WAYLAND_DISPLAY=veilnote-gnome QT_QPA_PLATFORM=wayland MUTTER_OUTPUT="$output" \
    APPROVER="$approver" HOST_DISPLAY="${DISPLAY:-}"
# Clients of this desktop speak Wayland only.
unset DISPLAY
exec dbus-run-session -- sh -c '
    DISPLAY=$HOST_DISPLAY mutter $MUTTER_OUTPUT --wayland --no-x11 \
        --wayland-display "$WAYLAND_DISPLAY" >"$HOME/mutter.log" 2>&1 &
    mutter=$!
    for i in $(seq 1 200); do
        [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
        sleep 0.1
    done
    if [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
        echo "Mutter did not start:"; cat "$HOME/mutter.log"; kill $mutter 2>/dev/null; exit 77
    fi
    # Services started on demand get this environment, as in a session.
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORM \
        XDG_RUNTIME_DIR HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
    /usr/libexec/xdg-permission-store >"$HOME/permission-store.log" 2>&1 &
    helpers=$!
    /usr/libexec/xdg-desktop-portal-gnome -v >"$HOME/portal-gnome.log" 2>&1 &
    helpers="$helpers $!"
    /usr/libexec/xdg-desktop-portal -v >"$HOME/portal.log" 2>&1 &
    helpers="$helpers $!"
    if [ -n "$APPROVER" ]; then
        /usr/bin/python3 "$APPROVER" >"$HOME/approver.log" 2>&1 &
        helpers="$helpers $!"
    fi
    "$@"
    status=$?
    if [ $status -ne 0 ] && [ $status -ne 77 ]; then
        for log in mutter portal-gnome portal approver; do
            [ -f "$HOME/$log.log" ] && { echo "--- $log.log"; tail -n 40 "$HOME/$log.log"; }
        done
    fi
    kill $mutter $helpers 2>/dev/null
    wait 2>/dev/null
    exit $status
' sh "$@"
