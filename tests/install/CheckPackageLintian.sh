#!/usr/bin/env bash
# Builds the Debian package from the build tree (CPack) and has lintian check it as a
# distribution's review does: any error or warning fails.
#
#   CheckPackageLintian.sh BUILD_DIR
set -euo pipefail
build=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/BuildPackage.sh"
deb=$(build_package "$build" "$work/package")

# Infos and pedantic tags are shown, not counted.
lintian --fail-on error,warning --display-info "$deb" ||
    fail "lintian finds errors or warnings in $(basename "$deb")"
echo "lintian: no error and no warning in $(basename "$deb")"
