# Sourced by the package checks: build_package BUILD_DIR OUT_DIR makes the Debian package of
# the build tree with CPack into OUT_DIR and prints its path; it fails (through `fail`, which
# the sourcing script defines) when CPack fails or makes anything but one package.
build_package() {
    local build=$1 out=$2
    mkdir -p "$out"
    (cd "$out" && cpack --config "$build/CPackConfig.cmake" -B "$out" >cpack.log 2>&1) ||
        fail "cpack: $(cat "$out/cpack.log")"
    local packages=("$out"/tavelo_*.deb)
    [[ ${#packages[@]} -eq 1 && -f "${packages[0]}" ]] || fail "no single package: ${packages[*]}"
    echo "${packages[0]}"
}
