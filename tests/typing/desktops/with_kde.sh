#!/bin/sh
# Runs a command as a native Wayland client of KDE Plasma's real typing stack: KWin,
# xdg-desktop-portal with xdg-desktop-portal-kde, and the permission store, on a private session
# bus, with the keyboard layouts German and US (German active). Desktop entries grant the
# command's executable (or those listed in VEILNOTE_GRANTED) Plasma's window list and KWin's fake
# input (for a test's own key presses). KWin runs on a virtual output, or, with VEILNOTE_NESTED
# set, in a window on the X display DISPLAY, for a person to watch and use. Exits 77 (skipped)
# when the stack is not installed or does not come up.
set -u
portal_kde=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
for need in kwin_wayland kbuildsycoca5 dbus-run-session /usr/libexec/xdg-desktop-portal \
    /usr/libexec/xdg-permission-store "$portal_kde"; do
    command -v "$need" >/dev/null || { echo "KDE stack missing: $need"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/applications" "$work/data/dbus-1/services" "$work/config" "$work/run"
chmod 700 "$work/run"
# KWin grants its restricted interfaces to the client whose executable is the Exec of a desktop
# entry listing them: the full path, as the desktop entry we install has it.
entry=0
for granted in ${VEILNOTE_GRANTED:-$1}; do
    entry=$((entry + 1))
    cat > "$work/data/applications/veilnote-test-$entry.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Veilnote test $entry
Exec=$(readlink -f "$granted")
X-KDE-Wayland-Interfaces=org_kde_plasma_window_management,org_kde_kwin_fake_input
ENTRY
done
printf '[Layout]\nLayoutList=de,us\nUse=true\n' > "$work/config/kxkbrc"
# A copy without the file capabilities of the installed one, which a container may refuse. Its
# name stays: KWin's own platform plugin loads only into a program of that name.
cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
# The document portal would mount a FUSE file system in the runtime folder; typing needs none of
# it, and the session's own service folder comes first.
printf '[D-BUS Service]\nName=org.freedesktop.portal.Documents\nExec=/bin/false\n' \
    > "$work/data/dbus-1/services/org.freedesktop.portal.Documents.service"
if [ -n "${VEILNOTE_NESTED:-}" ]; then
    [ -n "${DISPLAY:-}" ] || { echo "VEILNOTE_NESTED needs an X display"; exit 1; }
    output="--x11-display $DISPLAY --width 1280 --height 800"
else
    output="--virtual"
fi
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" XDG_CURRENT_DESKTOP=KDE \
    WAYLAND_DISPLAY=veilnote-kde QT_QPA_PLATFORM=wayland PORTAL_KDE="$portal_kde" \
    KWIN_OUTPUT="$output"
# Clients of this desktop speak Wayland only.
unset DISPLAY
kbuildsycoca5 >/dev/null 2>&1
exec dbus-run-session -- sh -c '
    "$HOME/kwin_wayland" $KWIN_OUTPUT --socket "$WAYLAND_DISPLAY" --no-lockscreen \
        --no-global-shortcuts --no-kactivities >"$HOME/kwin.log" 2>&1 &
    kwin=$!
    for i in $(seq 1 200); do
        [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break
        sleep 0.1
    done
    if [ ! -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ]; then
        echo "KWin did not start:"; cat "$HOME/kwin.log"; kill $kwin 2>/dev/null; exit 77
    fi
    # Services started on demand get this environment, as in a session.
    dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORM \
        XDG_RUNTIME_DIR HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
    /usr/libexec/xdg-permission-store >"$HOME/permission-store.log" 2>&1 &
    helpers=$!
    "$PORTAL_KDE" >"$HOME/portal-kde.log" 2>&1 &
    helpers="$helpers $!"
    /usr/libexec/xdg-desktop-portal >"$HOME/portal.log" 2>&1 &
    helpers="$helpers $!"
    "$@"
    status=$?
    if [ $status -ne 0 ] && [ $status -ne 77 ]; then
        for log in kwin portal-kde portal; do
            echo "--- $log.log"; tail -n 40 "$HOME/$log.log"
        done
    fi
    kill $kwin $helpers 2>/dev/null
    wait 2>/dev/null
    exit $status
' sh "$@"
