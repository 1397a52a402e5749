#!/usr/bin/env bash
# Makes a static apt repository of Tavelo's Debian packages, to publish on any web host:
#
#   scripts/make-apt-repo.sh [--sign-key KEY] [--suite NAME] OUTDIR DEB...
#
# The packages go to OUTDIR/pool/main/t/tavelo/, next to those of earlier runs, so the
# repository keeps every version it was given; the indexes are made again over all of them:
# OUTDIR/dists/SUITE/main/binary-ARCH/Packages and Packages.gz, and OUTDIR/dists/SUITE/Release
# with their hashes. With --sign-key (a key of gpg's keyring, GNUPGHOME as usual) the Release
# file is signed as InRelease and Release.gpg, and the public key is written to
# OUTDIR/tavelo-archive-keyring.gpg for users to fetch. The suite is "stable" unless given.
#
# A user adds it with a source line such as
#   deb [signed-by=/usr/share/keyrings/tavelo-archive-keyring.gpg] https://HOST/PATH stable main
set -euo pipefail

usage() {
    echo "usage: $0 [--sign-key KEY] [--suite NAME] OUTDIR DEB..." >&2
    exit 2
}

key=
suite=stable
while [[ $# -gt 0 ]]; do
    case $1 in
    --sign-key)
        [[ $# -ge 2 ]] || usage
        key=$2
        shift 2
        ;;
    --suite)
        [[ $# -ge 2 ]] || usage
        suite=$2
        shift 2
        ;;
    --) shift && break ;;
    -*) usage ;;
    *) break ;;
    esac
done
[[ $# -ge 2 ]] || usage
out=$1
shift

for tool in apt-ftparchive dpkg-deb gzip; do
    command -v "$tool" >/dev/null || {
        echo "$0: $tool is missing (Debian packages apt-utils and dpkg)" >&2
        exit 1
    }
done
if [[ -n "$key" ]] && ! command -v gpg >/dev/null; then
    echo "$0: gpg is missing (Debian package gnupg)" >&2
    exit 1
fi

pool=pool/main/t/tavelo
mkdir -p "$out/$pool"
for deb in "$@"; do
    [[ "$(dpkg-deb -f "$deb" Package 2>/dev/null)" == tavelo ]] || {
        echo "$0: $deb is no package of Tavelo" >&2
        exit 1
    }
    cp -- "$deb" "$out/$pool/"
done

cd "$out"
# The indexes are made again from the pool, for every architecture it holds.
rm -rf "dists/$suite"
architectures=$(for deb in "$pool"/*.deb; do dpkg-deb -f "$deb" Architecture; done | sort -u)
for arch in $architectures; do
    dir=dists/$suite/main/binary-$arch
    mkdir -p "$dir"
    apt-ftparchive --arch "$arch" packages "$pool" >"$dir/Packages"
    gzip -9n <"$dir/Packages" >"$dir/Packages.gz"
done
apt-ftparchive \
    -o APT::FTPArchive::Release::Origin=Tavelo \
    -o APT::FTPArchive::Release::Label=Tavelo \
    -o APT::FTPArchive::Release::Suite="$suite" \
    -o APT::FTPArchive::Release::Codename="$suite" \
    -o APT::FTPArchive::Release::Architectures="$(echo $architectures)" \
    -o APT::FTPArchive::Release::Components=main \
    -o APT::FTPArchive::Release::Description="Tavelo, a small chat program" \
    release "dists/$suite" >"dists/$suite/Release.new"
mv "dists/$suite/Release.new" "dists/$suite/Release"

if [[ -n "$key" ]]; then
    gpg --batch --yes --local-user "$key" --clearsign \
        --output "dists/$suite/InRelease" "dists/$suite/Release"
    gpg --batch --yes --local-user "$key" --detach-sign --armor \
        --output "dists/$suite/Release.gpg" "dists/$suite/Release"
    gpg --batch --yes --export "$key" >tavelo-archive-keyring.gpg
fi
echo "apt repository in $out: suite $suite, architectures $(echo $architectures)," \
    "$(ls "$pool"/*.deb | wc -l) package(s)${key:+, signed by $key}"
