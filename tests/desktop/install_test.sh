#!/usr/bin/env bash
# `cmake --install` with a prefix puts the program, its stand-in, the desktop file, the
# icon, the metainfo and the manual page in the standard places, and the installed files validate.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in bin/glyphix bin/glyphix-devservice share/applications/com.gx.mgr.desktop \
            share/metainfo/com.gx.mgr.metainfo.xml share/icons/hicolor/scalable/apps/com.gx.mgr.svg \
            share/man/man1/glyphix.1; do
  if [[ ! -s "$prefix/$file" ]]; then
    echo "not installed: $file" >&2
    status=1
  fi
done
[[ -x "$prefix/bin/glyphix" ]] || { echo "bin/glyphix is not executable" >&2; status=1; }

desktop-file-validate "$prefix/share/applications/com.gx.mgr.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/com.gx.mgr.metainfo.xml" || status=1
grep -q '<release version="0.2.6"' "$prefix/share/metainfo/com.gx.mgr.metainfo.xml" || { echo "no release 0.2.6" >&2; status=1; }
# The icon is a real SVG document.
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/com.gx.mgr.svg" || status=1
# The manual page formats without a warning.
if [[ -n "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/glyphix.1" 2>&1 >/dev/null)" ]]; then
  echo "the manual page has formatting warnings" >&2
  status=1
fi
"$prefix/bin/glyphix" --version | grep -q '0.2.6' || { echo "installed glyphix does not run" >&2; status=1; }
exit "$status"
