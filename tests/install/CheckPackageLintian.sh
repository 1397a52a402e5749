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

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >cpack.log 2>&1) ||
    fail "cpack: $(cat "$work/cpack.log")"
packages=("$work"/tavelo_*.deb)
[[ ${#packages[@]} -eq 1 && -f "${packages[0]}" ]] || fail "no single package: ${packages[*]}"

# Infos and pedantic tags are shown, not counted.
lintian --fail-on error,warning --display-info "${packages[0]}" ||
    fail "lintian finds errors or warnings in $(basename "${packages[0]}")"
echo "lintian: no error and no warning in $(basename "${packages[0]}")"
