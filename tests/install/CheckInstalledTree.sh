#!/usr/bin/env bash
# Installs the build into a staging directory (DESTDIR) under /usr, as a package does, and
# checks the installed tree: the program, the desktop entry, the icon in every size and the
# AppStream metainfo, the copyright file, the changelog and the manual page, nothing else,
# each of them valid and of this version.
#
#   CheckInstalledTree.sh BUILD_DIR SOURCE_DIR APP_ID VERSION
set -euo pipefail
build=$1
source=$2
id=$3
version=$4

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
cd "$stage"

sizes=(16 22 24 32 48 64 128 256 512)
expected=(
    ./usr/bin/tavelo
    "./usr/share/applications/$id.desktop"
    "./usr/share/metainfo/$id.metainfo.xml"
    "./usr/share/icons/hicolor/scalable/apps/$id.svg"
    ./usr/share/doc/tavelo/copyright
    ./usr/share/doc/tavelo/changelog.Debian.gz
    ./usr/share/man/man1/tavelo.1.gz
)
for size in "${sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
installed=$(find . -type f -o -type l | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$installed" == "$wanted" ]] ||
    fail "the installed files differ from the expected ones:$(diff <(echo "$wanted") <(echo "$installed"))"

# The program: executable, and finding its libraries on the system, not in the build tree.
[[ -x usr/bin/tavelo ]] || fail "the program is not executable"
if readelf -d usr/bin/tavelo | grep -qE 'R(UN)?PATH'; then
    fail "the installed program keeps a library search path: $(readelf -d usr/bin/tavelo | grep -E 'R(UN)?PATH')"
fi

entry="usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
grep -qx "Name=Tavelo" "$entry" || fail "the entry's name is not Tavelo"
grep -qx "Exec=tavelo" "$entry" || fail "the entry does not start tavelo"
grep -qx "Icon=$id" "$entry" || fail "the entry's icon is not $id"
grep -qE '^Categories=.*\bChat;.*' "$entry" || fail "the entry is not in category Chat"
grep -qE '^Categories=.*\bInstantMessaging;' "$entry" || fail "not in InstantMessaging"
# A Chinese comment: bytes beyond ASCII.
grep -qP '^Comment=.*[^\x00-\x7F]' "$entry" || fail "the entry has no Chinese comment"

metainfo="usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"
# The newest release is this version.
first_release=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1)
[[ "$first_release" == "<release version=\"$version\"" ]] ||
    fail "the newest release is $first_release, the build's version $version"
# No web address that the project does not have yet (homepage, screenshot).
if grep -qE 'https?://' "$metainfo"; then
    fail "the metainfo names a web address: $(grep -E 'https?://' "$metainfo")"
fi

# The copyright file is machine-readable and grants the licence of LICENSE, word for word.
copyright=usr/share/doc/tavelo/copyright
head -n 1 "$copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$copyright is not in the machine-readable format"
grep -qx 'Files: \*' "$copyright" || fail "$copyright does not cover every file"
# The stand-alone licence paragraph: "License: Expat" with the text on indented lines.
granted=$(awk -v RS= '/^License: Expat\n / { print }' "$copyright" |
    sed -e 1d -e 's/^ //' -e 's/^\.$//')
licence=$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")
[[ -n "$granted" && "$granted" == "$licence" ]] ||
    fail "the Expat licence in $copyright differs from LICENSE:$(diff <(echo "$licence") <(echo "$granted"))"
grep -qx 'Copyright (c) 2026 The Tavelo developers' "$source/LICENSE" ||
    fail "LICENSE does not name its holders"

# The changelog and the manual page: compressed without name and time (gzip -n), of this
# version, and the manual page reads without a warning.
for compressed in usr/share/doc/tavelo/changelog.Debian.gz usr/share/man/man1/tavelo.1.gz; do
    gzip -t "$compressed" || fail "$compressed is not gzip"
    # The header's flags (byte 3) carry no file name, its time (bytes 4 to 7) is zero.
    header=$(od -An -tu1 -j3 -N5 "$compressed" | tr -s ' ')
    [[ "$header" == " 0 0 0 0 0" ]] || fail "$compressed keeps a name or a time: $header"
done
zcat usr/share/doc/tavelo/changelog.Debian.gz | head -n 1 | grep -q "^tavelo ($version-[0-9]*) " ||
    fail "the changelog's newest entry is not $version: $(zcat usr/share/doc/tavelo/changelog.Debian.gz | head -n 1)"
manual=$(zcat usr/share/man/man1/tavelo.1.gz)
grep -q "^\.TH TAVELO 1 .*\"Tavelo $version\"" <<<"$manual" ||
    fail "the manual page is not of version $version"
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l usr/share/man/man1/tavelo.1.gz 2>&1 >/dev/null)
[[ -z "$man_warnings" ]] || fail "the manual page: $man_warnings"

for size in "${sizes[@]}"; do
    picture="usr/share/icons/hicolor/${size}x$size/apps/$id.png"
    got=$(identify -format '%m %wx%h' "$picture")
    [[ "$got" == "PNG ${size}x$size" ]] || fail "$picture is $got"
done
svg="usr/share/icons/hicolor/scalable/apps/$id.svg"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "$svg is no SVG picture"
echo "installed tree: ${#expected[@]} files, all valid"
