#!/usr/bin/env bash
# An upgrade as a user gets it, in a fresh Debian 12 system (debootstrap, then chroot): the
# previous version is installed with apt from a repository made by scripts/make-apt-repo.sh
# through a file: source, and started by two users, who have their settings; one of them
# edits the chat page. Then the new version goes into the same repository and comes in
# through `apt-get upgrade`. Checked: the settings are the same bytes, the unchanged page is
# now the new version's (still read-only), the edited page is kept and the program says so,
# and the new version starts and asks the answer service (a local stand-in) what is typed.
#
# Not run by CI: it downloads a Debian system and Qt WebEngine (several hundred MB, minutes).
# Run it as root from the top of the repository, with the build tree built:
#
#   sudo tests/install/UpgradeInFreshDebian.sh build [MIRROR]
#
# The previous version is this very tree with a lower version number and the oldest page
# that main has carried (tests/data/earlier-pages), built into a folder of its own. Set
# TAVELO_KEEP=1 to keep the work folder (the system, both packages, the repository), and
# TAVELO_CACHE=DIR to keep the fresh system (as a tar file) and the previous version's build
# there for the next run.
set -euo pipefail
build=$(realpath "$1")
mirror=${2:-http://deb.debian.org/debian}
source=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../..")
[[ $(id -u) == 0 ]] || {
    echo "run as root (debootstrap, chroot)" >&2
    exit 1
}

work=$(mktemp -d /var/tmp/tavelo-upgrade.XXXXXX)
root=$work/debian12
export GNUPGHOME=$work/gnupg
mounted=()
cleanup() {
    local status=$?
    # Programs still running in the system (Xvfb, the stand-in, Tavelo) end with it.
    if [[ -d "$root/proc" ]]; then
        for pid in $(ls /proc | grep -E '^[0-9]+$'); do
            if [[ "$(readlink "/proc/$pid/root" 2>/dev/null)" == "$root" ]]; then
                kill -9 "$pid" 2>/dev/null || true
            fi
        done
    fi
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -l "${mounted[i]}" 2>/dev/null || true
    done
    gpgconf --kill all >/dev/null 2>&1 || true
    if [[ "${TAVELO_KEEP:-}" == 1 ]]; then
        echo "kept: $work"
    else
        rm -rf "$work"
    fi
    exit $status
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}
step() { echo "== $*"; }
in_root() { chroot "$root" "$@"; }

version=$(sed -n 's/^project(Tavelo VERSION \([0-9.]*\) .*/\1/p' "$source/CMakeLists.txt")
[[ -n "$version" ]] || fail "no version in CMakeLists.txt"
oldest_page=$(ls "$source"/tests/data/earlier-pages/*.html | head -n 1)

step "the new version's package ($version)"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/new" >/dev/null)
new_deb=$(echo "$work"/new/tavelo_*.deb)

step "the previous version: this tree as 0.0.1, with the page of $(basename "$oldest_page")"
cache=${TAVELO_CACHE:-$work/cache}
mkdir -p "$cache/old-source"
# Files that did not change keep their time stamps, so a kept build rebuilds only the rest.
git -C "$source" archive HEAD | tar -x -C "$work" --one-top-level=old-source-new
sed -i 's/^project(Tavelo VERSION [0-9.]* /project(Tavelo VERSION 0.0.1 /' \
    "$work/old-source-new/CMakeLists.txt"
cp "$oldest_page" "$work/old-source-new/src/page/ct7.html"
(cd "$work/old-source-new" && find . -type f) | while read -r file; do
    cmp -s "$work/old-source-new/$file" "$cache/old-source/$file" || {
        mkdir -p "$(dirname "$cache/old-source/$file")"
        cp "$work/old-source-new/$file" "$cache/old-source/$file"
    }
done
cmake -S "$cache/old-source" -B "$cache/old-build" -G Ninja -DTAVELO_BENCH=OFF >/dev/null
cmake --build "$cache/old-build" --target tavelo tavelo_package_documents -j2 >/dev/null
(cd "$work" && cpack --config "$cache/old-build/CPackConfig.cmake" -B "$work/old" >/dev/null)
old_deb=$(echo "$work"/old/tavelo_0.0.1-*.deb)

step "a fresh Debian 12 from $mirror"
if [[ -f "$cache/debian12.tar" ]]; then
    mkdir "$root" && tar -xf "$cache/debian12.tar" -C "$root"
else
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        fail "debootstrap: $(tail -n 20 "$work/debootstrap.log")"
    tar -cf "$cache/debian12.tar" -C "$root" .
fi
for dir in proc sys dev dev/pts; do
    mount --bind "/$dir" "$root/$dir"
    mounted+=("$root/$dir")
done
# Chromium's shared memory.
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mounted+=("$root/dev/shm")
cp /etc/resolv.conf "$root/etc/resolv.conf"

step "the repository with the previous version, signed, added as a user adds it"
mkdir -m 700 "$GNUPGHOME"
gpg --batch --passphrase '' --quick-gen-key "Tavelo archive <archive@tavelo.invalid>" \
    ed25519 sign never 2>/dev/null
key=$(gpg --batch --with-colons --list-keys | awk -F: '$1 == "fpr" { print $10; exit }')
repo=$root/srv/tavelo
bash "$source/scripts/make-apt-repo.sh" --sign-key "$key" "$repo" "$old_deb"
cp "$repo/tavelo-archive-keyring.gpg" "$root/usr/share/keyrings/"
echo "deb [signed-by=/usr/share/keyrings/tavelo-archive-keyring.gpg] file:/srv/tavelo stable main" \
    >"$root/etc/apt/sources.list.d/tavelo.list"
export DEBIAN_FRONTEND=noninteractive
in_root apt-get update >/dev/null
in_root apt-get install -y --no-install-recommends tavelo xvfb xauth xdotool python3 procps \
    >"$work/install.log" 2>&1 || fail "apt-get install: $(tail -n 20 "$work/install.log")"
[[ "$(in_root dpkg-query -W -f '${Version}' tavelo)" == 0.0.1-* ]] || fail "not the old version"
in_root tavelo --version | grep -qx "tavelo 0.0.1" || fail "the old program's version"

in_root useradd -m alice
in_root useradd -m bob
cp "$source/tools/answer-standin/answer_standin.py" "$root/usr/local/bin/"
in_root sh -c 'Xvfb :57 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &'
for _ in $(seq 50); do [[ -e "$root/tmp/.X11-unix/X57" ]] && break; sleep 0.2; done

# Starts Tavelo as a user until its window shows (it has written its page by then), leaving
# it running; its output goes to /tmp/tavelo-USER.log in the system.
start_tavelo() {
    local user=$1
    in_root su -s /bin/sh "$user" -c "cd && env -i HOME=/home/$user PATH=/usr/bin:/bin \
        LANG=C.UTF-8 DISPLAY=:57 QTWEBENGINE_DISABLE_SANDBOX=1 \
        QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu TAVELO_ANSWER_URL=http://127.0.0.1:8123 \
        tavelo >/tmp/tavelo-$user.log 2>&1 &"
    for _ in $(seq 120); do
        [[ -n "$(main_window "$user")" ]] && return 0
        sleep 1
    done
    fail "$user's Tavelo shows no window: $(cat "$root/tmp/tavelo-$user.log")"
}
x() { in_root env DISPLAY=:57 xdotool "$@"; }
# The main window of the user's Tavelo (both users' windows share the screen).
main_window() {
    local pid
    pid=$(in_root pgrep -u "$1" -x tavelo | head -n 1) || return 0
    x search --all --onlyvisible --pid "$pid" --name '^Tavelo$' 2>/dev/null | head -n 1
}
# Ends the user's Tavelo with Esc, as the user does.
stop_tavelo() {
    local user=$1
    x windowfocus --sync "$(main_window "$user")" key Escape
    for _ in $(seq 60); do in_root pgrep -u "$user" -x tavelo >/dev/null || return 0; sleep 1; done
    fail "$user's Tavelo did not end on Esc"
}
# Opens the settings window from the title bar's menu button, puts the nickname in and saves
# (the places are the windows' own, as the installed-program test clicks them).
save_nickname() {
    local user=$1 nickname=$2 main settings=
    main=$(main_window "$user")
    x mousemove --sync --window "$main" 448 15 click 1
    for _ in $(seq 60); do
        for window in $(x search --all --onlyvisible --pid "$(in_root pgrep -u "$user" -x tavelo | head -n 1)" \
            --name '' 2>/dev/null); do
            if [[ "$window" != "$main" ]] &&
                x getwindowgeometry "$window" | grep -q 'Geometry: 380x263'; then
                settings=$window
            fi
        done
        [[ -n "$settings" ]] && break
        sleep 1
    done
    [[ -n "$settings" ]] || fail "no settings window"
    x windowfocus --sync "$settings"
    x mousemove --sync --window "$settings" 224 68 click 1
    x key --window "$settings" ctrl+a BackSpace
    x type --delay 50 "$nickname"
    x mousemove --sync --window "$settings" 204 234 click 1
}
page_of() { echo "$root/home/$1/.local/share/tavelo/ct7.html"; }
settings_of() { echo "$root/home/$1/.config/tavelo/chat.ini"; }

step "the previous version, started by alice and bob"
for user in alice bob; do
    start_tavelo "$user"
    cmp "$(page_of "$user")" "$oldest_page" || fail "$user's page is not the old version's"
    save_nickname "$user" "$user-bot"
    for _ in $(seq 30); do grep -q "name1=$user-bot" "$(settings_of "$user")" 2>/dev/null && break; sleep 1; done
    grep -q "name1=$user-bot" "$(settings_of "$user")" ||
        fail "$user's settings were not saved: $(cat "$(settings_of "$user")" 2>&1)"
    cp "$(settings_of "$user")" "$work/settings-$user"
    stop_tavelo "$user"
done
# Bob edits his page, as its owner may.
bob_page=$(page_of bob)
chmod u+w "$bob_page"
sed -i 's|</body>|<p>bob</p></body>|' "$bob_page"
chmod a-w "$bob_page"
cp "$bob_page" "$work/bob-page"

step "the new version into the same repository, and apt-get upgrade"
bash "$source/scripts/make-apt-repo.sh" --sign-key "$key" "$repo" "$new_deb"
in_root apt-get update >/dev/null
in_root apt-get upgrade -y >"$work/upgrade.log" 2>&1 ||
    fail "apt-get upgrade: $(tail -n 20 "$work/upgrade.log")"
[[ "$(in_root dpkg-query -W -f '${Version}' tavelo)" == "$version"-* ]] ||
    fail "apt-get upgrade did not bring $version"

step "the new version, started by alice and bob"
in_root su -s /bin/sh alice -c \
    'python3 /usr/local/bin/answer_standin.py 8123 >/tmp/standin.log 2>&1 &'
for user in alice bob; do
    start_tavelo "$user"
    cmp "$(settings_of "$user")" "$work/settings-$user" || fail "$user's settings changed"
done
cmp "$(page_of alice)" "$source/src/page/ct7.html" || fail "alice's page was not replaced"
(((0$(stat -c %a "$(page_of alice)") & 0222) == 0)) ||
    fail "alice's page is no longer read-only: $(stat -c %a "$(page_of alice)")"
cmp "$bob_page" "$work/bob-page" || fail "bob's edited page was not kept"
grep -q "kept" "$root/tmp/tavelo-bob.log" || fail "bob's Tavelo says nothing about his page"

step "alice chats"
x windowfocus --sync "$(main_window alice)" type --delay 50 "upgraded"
x key Return
# The question goes out with every byte percent-encoded.
asked="q=$(printf upgraded | od -An -tx1 | tr -d ' \n' | sed 's/../%&/g')&"
for _ in $(seq 60); do grep -qiF "$asked" "$root/tmp/standin.log" && break; sleep 1; done
grep -qiF "$asked" "$root/tmp/standin.log" ||
    fail "the new version did not ask the answer service: $(cat "$root/tmp/standin.log")"
stop_tavelo alice
stop_tavelo bob
echo "upgrade from 0.0.1 to $version in a fresh Debian 12: settings kept, unchanged page" \
    "replaced, edited page kept, the new version chats"
