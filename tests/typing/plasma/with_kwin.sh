#!/bin/sh
# Runs a command as a native Wayland client of KWin, KDE Plasma's compositor, on a virtual
# framebuffer and a private session bus, with a desktop entry that grants the command
# Plasma's window list. Exits 77 (skipped) when KWin is not installed (it is not part of the
# bootstrap: it brings some 800 packages).
set -u
command -v kwin_wayland >/dev/null && command -v kbuildsycoca5 >/dev/null &&
    command -v dbus-run-session >/dev/null || { echo "kwin_wayland missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data/applications" "$work/run"
chmod 700 "$work/run"
# KWin grants its restricted interfaces to the client whose executable is the Exec of a desktop
# entry listing them: the full path, as the desktop entry we install has it.
cat > "$work/data/applications/veilnote-test.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Veilnote test
Exec=$(readlink -f "$1")
X-KDE-Wayland-Interfaces=org_kde_plasma_window_management
ENTRY
# A copy without the file capabilities of the installed one, which a container may refuse.
cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
export HOME="$work" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run"
kbuildsycoca5 >/dev/null 2>&1
dbus-run-session -- sh -c '
    "$HOME/kwin_wayland" --virtual --socket veilnote-kwin --no-lockscreen --no-global-shortcuts \
        --no-kactivities >"$HOME/kwin.log" 2>&1 &
    kwin=$!
    for i in $(seq 1 100); do
        [ -S "$XDG_RUNTIME_DIR/veilnote-kwin" ] && break
        sleep 0.1
    done
    if [ ! -S "$XDG_RUNTIME_DIR/veilnote-kwin" ]; then
        echo "KWin did not start:"; cat "$HOME/kwin.log"; kill $kwin 2>/dev/null; exit 77
    fi
    WAYLAND_DISPLAY=veilnote-kwin QT_QPA_PLATFORM=wayland "$@"
    status=$?
    kill $kwin 2>/dev/null
    wait $kwin 2>/dev/null
    exit $status
' sh "$@"
