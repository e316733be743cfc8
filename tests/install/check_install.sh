#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the result with the desktop's own tools:
# the desktop entry, the AppStream metadata, the MIME database built from our MIME XML, the
# installed thumbnailer run through the command line of its .thumbnailer entry, and the key
# derivation program answering a request. With --hardened (optimised builds without
# sanitizers), hardening-check must pass on the installed programs.
# Usage: check_install.sh BUILD_DIR MIME_QUERY [--hardened]
set -euo pipefail
build=$1
mime_query=$2
hardened=${3:-}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$stage" >/dev/null
share=$stage/share
for f in bin/veilnote bin/veilnote-cli bin/veilnote-thumbnailer libexec/veilnote/veilnote-derive \
         share/applications/org.veilnote.Veilnote.desktop \
         share/mime/packages/org.veilnote.Veilnote.xml \
         share/thumbnailers/org.veilnote.Veilnote.secret-text.thumbnailer \
         share/metainfo/org.veilnote.Veilnote.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.veilnote.Veilnote.svg \
         share/icons/hicolor/scalable/mimetypes/application-x-veilnote-secret-text.svg \
         share/veilnote/translations/veilnote_en.qm; do
    [[ -e $stage/$f ]] || fail "not installed: $f"
done

desktop-file-validate "$share/applications/org.veilnote.Veilnote.desktop" || fail "desktop entry"
# The full path of the installed program: KDE Plasma grants its window list by it.
grep -qx "Exec=$stage/bin/veilnote %F" "$share/applications/org.veilnote.Veilnote.desktop" ||
    fail "desktop entry Exec is not the installed program"
appstreamcli validate --no-net "$share/metainfo/org.veilnote.Veilnote.metainfo.xml" || fail "metainfo"

update-mime-database "$share/mime"
types=$(XDG_DATA_HOME=$share XDG_DATA_DIRS=$share:/usr/share "$mime_query" x.vnote x.sdat)
echo "$types"
grep -qx "x.vnote application/x-veilnote-secret-text" <<<"$types" || fail "*.vnote type"
grep -qx "x.sdat application/x-veilnote-secret-data" <<<"$types" || fail "*.sdat type"

# The thumbnailer, as a file manager runs it: the Exec line with %s, %u and %o filled in.
entry=$share/thumbnailers/org.veilnote.Veilnote.secret-text.thumbnailer
grep -qx "MimeType=application/x-veilnote-secret-text;" "$entry" || fail "thumbnailer MIME type"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
out=$stage/thumbnail.png
command=${exec_line//%s/256}
command=${command//%u/file:\/\/$stage\/missing.vnote}
command=${command//%o/$out}
PATH=$stage/bin:$PATH sh -c "$command" || fail "thumbnailer run: $command"
[[ $(head -c 8 "$out" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "thumbnail is no PNG"
# The key derivation program answers a request (derive/src/derive_request.h: 8 KiB, one pass,
# one lane, a key of 32 bytes, a salt of 16, a password of 2) with the key alone.
key_bytes=$(printf 'VNd1\x08\0\0\0\x01\0\0\0\x01\0\0\0\x20\0\0\0\x10\0\0\0\x02\0\0\0saltsaltsaltsaltpw' |
    env -i "$stage/libexec/veilnote/veilnote-derive" | wc -c)
[[ $key_bytes -eq 32 ]] || fail "veilnote-derive gave $key_bytes bytes, not a key"
if [[ $hardened == --hardened ]]; then
    # Control-flow integrity is reported "no" by this toolchain whatever the flags.
    hardening-check --nocfprotection "$stage"/bin/veilnote "$stage"/bin/veilnote-cli \
        "$stage"/bin/veilnote-thumbnailer "$stage"/libexec/veilnote/veilnote-derive ||
        fail "hardening-check"
fi
echo "install check passed"
