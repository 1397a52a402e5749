#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds Tavelo into build/.
# Sourced by run.sh and test.sh; safe to run again (it does only what is missing).
set -euo pipefail

TAVELO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

tavelo_missing_packages() {
    local pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        if [[ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != installed ]]; then
            echo "$pkg"
        fi
    done <"$TAVELO_ROOT/scripts/packages.txt"
}

tavelo_install_packages() {
    local missing
    missing=$(tavelo_missing_packages | tr '\n' ' ')
    [[ -z "${missing// /}" ]] && return 0
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
            sudo=(sudo -n)
        elif command -v sudo >/dev/null && [[ -t 0 ]]; then
            sudo=(sudo)
        else
            echo "Tavelo needs these Debian packages, and installing them needs root or sudo:" >&2
            echo "  $missing" >&2
            echo "Install them (apt-get install $missing) and run this command again." >&2
            exit 1
        fi
    fi
    echo "Installing: $missing"
    "${sudo[@]}" apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing
}

# tavelo_build DIR [cmake options...] [-- targets...]: configures, then builds what changed
# (only the given targets, when some follow "--").
# It configures on every call, which takes a few seconds when nothing changed: a directory made
# earlier with other options (sanitizers, warnings as errors) then gets the ones asked for now
# instead of keeping its old ones. Options left out get their defaults, not the cached values.
tavelo_build() {
    local dir=$1
    shift
    local werror=OFF
    [[ "${CI:-}" == true ]] && werror=ON
    local options=() targets=()
    while [[ $# -gt 0 && "$1" != -- ]]; do
        options+=("$1")
        shift
    done
    [[ $# -gt 0 ]] && shift
    targets=("$@")
    # Later -D options win, so the caller's come last.
    cmake -S "$TAVELO_ROOT" -B "$TAVELO_ROOT/$dir" -G Ninja -DTAVELO_WERROR=$werror \
        -DTAVELO_GUI=ON -DTAVELO_BENCH=ON -DTAVELO_SANITIZE= "${options[@]}" >/dev/null
    if [[ ${#targets[@]} -gt 0 ]]; then
        cmake --build "$TAVELO_ROOT/$dir" --target "${targets[@]}"
    else
        cmake --build "$TAVELO_ROOT/$dir"
    fi
}

tavelo_install_packages
tavelo_build build
