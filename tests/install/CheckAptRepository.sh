#!/usr/bin/env bash
# Makes an apt repository with scripts/make-apt-repo.sh from the package built from the
# build tree and a later version of it, signed with a key made for the test, and reads it
# with the real apt through a file: source, in an apt state of its own: apt trusts it through
# signed-by, offers the later version, and fetches the very package that went in. A
# repository signed by another key, and one whose index was changed after signing, are
# refused.
#
#   CheckAptRepository.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1
source=$2
version=$3

work=$(mktemp -d)
export GNUPGHOME="$work/gnupg"
cleanup() {
    gpgconf --kill all >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/BuildPackage.sh"
deb=$(build_package "$build" "$work/package")
arch=$(dpkg --print-architecture)

# A later version of the same package, as the next release would be.
later=9.9.9-1
dpkg-deb -R "$deb" "$work/later"
sed -i "s/^Version: .*/Version: $later/" "$work/later/DEBIAN/control"
dpkg-deb --root-owner-group -b "$work/later" "$work/tavelo_${later}_$arch.deb" >/dev/null

# Signing keys of the test's own.
mkdir -m 700 "$GNUPGHOME"
make_key() {
    gpg --batch --passphrase '' --quick-gen-key "$1" ed25519 sign never 2>/dev/null
    gpg --batch --with-colons --list-keys "$1" | awk -F: '$1 == "fpr" { print $10; exit }'
}
key=$(make_key "Tavelo test archive <archive@tavelo.invalid>")
other=$(make_key "Someone else <other@tavelo.invalid>")

repo=$work/repo
make_repo=$source/scripts/make-apt-repo.sh
bash "$make_repo" --sign-key "$key" "$repo" "$deb" >/dev/null
# A second run adds the later version beside the first.
bash "$make_repo" --sign-key "$key" "$repo" "$work/tavelo_${later}_$arch.deb"

suite=$repo/dists/stable
for file in "$suite/Release" "$suite/InRelease" "$suite/Release.gpg" \
    "$suite/main/binary-$arch/Packages" "$suite/main/binary-$arch/Packages.gz" \
    "$repo/tavelo-archive-keyring.gpg"; do
    [[ -s "$file" ]] || fail "the repository lacks $file"
done
[[ "$(grep -c '^Package: tavelo$' "$suite/main/binary-$arch/Packages")" == 2 ]] ||
    fail "the index does not hold both versions"
packages_sum=$(sha256sum <"$suite/main/binary-$arch/Packages" | cut -d' ' -f1)
grep -qE "^ $packages_sum +[0-9]+ main/binary-$arch/Packages$" "$suite/Release" ||
    fail "Release does not name the index's SHA-256"

# apt, in a state of its own that reads nothing of this machine's sources and keys.
apt_state() {
    local dir=$1
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/parts"
    : >"$dir/status"
    echo "-o Dir::Etc::sourcelist=$dir/sources.list -o Dir::Etc::sourceparts=$dir/parts" \
        "-o Dir::Etc::trusted=$dir/none.gpg -o Dir::Etc::trustedparts=$dir/parts -o Dir::Etc::preferencesparts=$dir/parts" \
        "-o Dir::State::lists=$dir/lists -o Dir::State::status=$dir/status" \
        "-o Dir::Cache=$dir/cache -o Debug::NoLocking=1 -o APT::Sandbox::User=root" \
        "-o Acquire::Languages=none -o APT::Architecture=$arch"
}

# What a user does: the key from the repository, a source line with signed-by.
apt=$work/apt
read -ra options <<<"$(apt_state "$apt")"
cp "$repo/tavelo-archive-keyring.gpg" "$work/keyring.gpg"
echo "deb [signed-by=$work/keyring.gpg] file:$repo stable main" >"$apt/sources.list"
apt-get "${options[@]}" update >"$work/update.log" 2>&1 ||
    fail "apt-get update: $(cat "$work/update.log")"
grep -qE '^(W|E):' "$work/update.log" && fail "apt-get update warns: $(cat "$work/update.log")"
policy=$(apt-cache "${options[@]}" policy tavelo)
grep -q "Candidate: $later" <<<"$policy" || fail "apt offers no $later: $policy"
grep -qE "^ +$version-[0-9]+ " <<<"$policy" || fail "apt does not list $version: $policy"
(cd "$work" && apt-get "${options[@]}" download "tavelo=$version-1" >/dev/null 2>&1) ||
    fail "apt-get download tavelo=$version-1"
cmp "$work/tavelo_$version-1_$arch.deb" "$deb" || fail "apt fetched other bytes than went in"

# Refused: a repository signed by a key the source line does not name...
refused() {
    local name=$1 keyring=$2
    local state=$work/apt-$name
    read -ra options <<<"$(apt_state "$state")"
    echo "deb [signed-by=$keyring] file:$repo stable main" >"$state/sources.list"
    if apt-get "${options[@]}" update >"$state/update.log" 2>&1 &&
        ! grep -q '^E:' "$state/update.log"; then
        fail "apt accepts the repository ($name): $(cat "$state/update.log")"
    fi
    if apt-cache "${options[@]}" policy tavelo | grep -q "Candidate: [0-9]"; then
        fail "apt offers tavelo from the repository ($name)"
    fi
}
gpg --batch --export "$other" >"$work/other.gpg"
refused other_key "$work/other.gpg"
# ...and an index changed after signing.
echo "Package: tavelo" >>"$suite/main/binary-$arch/Packages"
gzip -9n <"$suite/main/binary-$arch/Packages" >"$suite/main/binary-$arch/Packages.gz"
refused changed_index "$work/keyring.gpg"

# Without a key: the same repository, unsigned (apt reads it only when told to trust it).
bash "$make_repo" "$work/unsigned" "$deb" >/dev/null
[[ -f "$work/unsigned/dists/stable/Release" && ! -e "$work/unsigned/dists/stable/InRelease" ]] ||
    fail "an unsigned repository has no Release or a signature"
echo "apt repository: both versions offered through a signed file: source; other keys and" \
    "changed indexes refused"
