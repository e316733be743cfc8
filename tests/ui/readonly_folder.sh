#!/bin/sh
# Runs the editor's failed-save test against a folder that really is read-only. Root ignores
# permission bits, so the folder is made read-only with a bind mount in a private mount
# namespace. Exits 77 (skipped) where mount namespaces are not allowed.
set -eu
test_binary=$1
dir=$(mktemp -d)
trap 'rmdir "$dir"' EXIT
if ! unshare -m true 2>/dev/null; then
    echo "no mount namespaces here; skipped"
    exit 77
fi
unshare -m sh -c '
    mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" "$1" || exit 77
    VEILNOTE_READONLY_DIR="$1" exec "$2" failedSaveKeepsEverything
' sh "$dir" "$test_binary"
