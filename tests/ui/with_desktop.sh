#!/bin/sh
# Runs a command as on a desktop: on a private D-Bus session bus, with Xvfb and the openbox
# window manager (see with_display.sh). Exits 77 (skipped) when dbus-run-session is missing.
set -u
command -v dbus-run-session >/dev/null || { echo "dbus-run-session missing"; exit 77; }
exec dbus-run-session -- "$(dirname "$0")/../typing/x11/with_display.sh" "$@"
