#!/usr/bin/env bash
# Installs the build into a staging directory (DESTDIR) under /usr, as a package does, and
# checks the installed tree: the program, the desktop entry, the icon in every size and the
# AppStream metainfo, nothing else, each of them valid.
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
# The screenshot is the repository's own picture of the chat window.
screenshot=$(grep -o '<image>[^<]*</image>' "$metainfo" | head -n 1 | sed 's/<[^>]*>//g')
[[ "$screenshot" == https://*/docs/main-window.png && -f "$source/docs/main-window.png" ]] ||
    fail "the screenshot $screenshot is not docs/main-window.png"

for size in "${sizes[@]}"; do
    picture="usr/share/icons/hicolor/${size}x$size/apps/$id.png"
    got=$(identify -format '%m %wx%h' "$picture")
    [[ "$got" == "PNG ${size}x$size" ]] || fail "$picture is $got"
done
svg="usr/share/icons/hicolor/scalable/apps/$id.svg"
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "$svg is no SVG picture"
echo "installed tree: ${#expected[@]} files, all valid"
