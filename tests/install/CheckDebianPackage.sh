#!/usr/bin/env bash
# Builds the Debian package from the build tree (CPack) and checks its metadata and content:
# the program, the desktop entry, the icons and the metainfo under /usr, owned by root;
# dependencies on Qt WebEngine's libraries (computed from the program), a CJK font and the
# certificate store; the Qt 6 frontend of fcitx5 recommended; the copyright file, changelog
# and manual page; no made-up homepage; the program of the package's version.
#
#   CheckDebianPackage.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1
id=$2
version=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/BuildPackage.sh"
deb=$(build_package "$build" "$work/package")

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == tavelo ]] || fail "package name $(field Package)"
[[ "$(field Version)" == "$version"-* ]] || fail "version $(field Version), the build's $version"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "architecture"
[[ -n "$(field Maintainer)" && -n "$(field Description)" ]] || fail "no maintainer or description"
# The project has no homepage yet: the package names none rather than a made-up one.
[[ -z "$(field Homepage)" ]] || fail "Homepage: $(field Homepage)"
depends=$(field Depends)
for wanted in 'libqt6webenginecore6 (' 'libqt6webenginewidgets6 (' 'libqt6widgets6 (' \
    'libcurl4 (' 'libduktape207 (' 'fonts-wqy-microhei | fonts-noto-cjk' 'ca-certificates'; do
    [[ "$depends" == *"$wanted"* ]] || fail "Depends lacks $wanted: $depends"
done
[[ "$(field Recommends)" == *fcitx5-frontend-qt6* ]] || fail "Recommends: $(field Recommends)"

# Content: "mode owner/group size date time path" per line.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | sort)
expected=$(printf '%s\n' ./usr/bin/tavelo "./usr/share/applications/$id.desktop" \
    "./usr/share/metainfo/$id.metainfo.xml" "./usr/share/icons/hicolor/scalable/apps/$id.svg" \
    ./usr/share/doc/tavelo/copyright ./usr/share/doc/tavelo/changelog.Debian.gz \
    ./usr/share/man/man1/tavelo.1.gz |
    cat - <(for size in 16 22 24 32 48 64 128 256 512; do
        echo "./usr/share/icons/hicolor/${size}x$size/apps/$id.png"
    done) | sort)
[[ "$files" == "$expected" ]] || fail "package content differs:$(diff <(echo "$expected") <(echo "$files"))"
owners=$(awk '{ print $2 }' <<<"$listing" | sort -u)
[[ "$owners" == root/root ]] || fail "owners: $owners"
grep -qE '^-rwxr-xr-x .* \./usr/bin/tavelo$' <<<"$listing" || fail "the program's mode"

# The program is stripped: the package carries no debugging information.
dpkg-deb -x "$deb" "$work/root"
if readelf -S "$work/root/usr/bin/tavelo" | grep -q '\.debug_info'; then
    fail "the packaged program is not stripped"
fi
# One version everywhere: the program says the package's.
said=$(env -i PATH=/usr/bin:/bin HOME="$work" "$work/root/usr/bin/tavelo" --version)
[[ "$said" == "tavelo $version" ]] || fail "the packaged program says '$said', the package $version"
echo "package $(basename "$deb"): Installed-Size $(field Installed-Size) KiB"
echo "Depends: $depends"
echo "Recommends: $(field Recommends)"
