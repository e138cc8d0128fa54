#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package from the build folder that scripts/test.sh built, checks it with
# lintian, appstreamcli and desktop-file-validate, installs it into a clean Debian 12 made by
# mmdebstrap (from the Debian mirror) and there runs vellicor-cli --gitignore, installs it here
# with apt-get, runs the installed vellicor-cli on a small tree, and removes the package again.
# Run as root, after
# scripts/test.sh:   sh scripts/package-check.sh [BUILD-FOLDER]
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
started=$(date +%s)
export DEBIAN_FRONTEND=noninteractive

# The checking tools are needed here only.
need=""
for p in lintian appstream desktop-file-utils mmdebstrap; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $need
fi

if dpkg-query -W -f='${Status}' vellicor 2>/dev/null | grep -q "install ok installed"; then
    echo "package-check: vellicor is installed already; remove it first (apt-get remove vellicor)" >&2
    exit 1
fi

echo "== Making the package"
rm -f "$build"/package/vellicor_*.deb
cmake --build "$build" --target package >/dev/null
deb=$(ls "$build"/package/vellicor_*_*.deb)
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")  # apt-get takes a path, not a name
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
test "$(basename "$deb")" = "vellicor_${version}_${arch}.deb"
dpkg-deb -f "$deb" Package Version Architecture Depends
# libgit2 is loaded at run time, so only the declared Depends brings it to a new machine.
dpkg-deb -f "$deb" Depends | grep -q 'libgit2-' || {
    echo "package-check: the package does not depend on libgit2" >&2
    exit 1
}

echo "== lintian"
lintian --fail-on error --tag-display-limit 0 "$deb"

echo "== AppStream and desktop entry, as installed"
tree=$(mktemp -d)
installed=no
# A failed check leaves nothing behind either: no temporary files, no installed package.
cleanup() {
    if [ "$installed" = yes ]; then
        apt-get remove --purge -y -qq vellicor >/dev/null 2>&1 || true
    fi
    rm -rf "$tree"
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$tree/root"
desktop-file-validate "$tree"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$tree"/root/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$tree/root"
for size in 16 24 32 48 64 128 256; do
    test -s "$tree/root/usr/share/icons/hicolor/${size}x${size}/apps/org.example.vellicor.png"
done
for f in usr/bin/vellicor usr/bin/vellicor-cli usr/libexec/vellicor/vellicor-picture \
         usr/share/man/man1/vellicor.1.gz \
         usr/share/man/man1/vellicor-cli.1.gz usr/share/bash-completion/completions/vellicor-cli \
         usr/share/zsh/vendor-completions/_vellicor-cli \
         usr/share/fish/vendor_completions.d/vellicor-cli.fish \
         usr/share/icons/hicolor/scalable/apps/org.example.vellicor.svg \
         usr/share/doc/vellicor/copyright; do
    test -s "$tree/root/$f" || { echo "package-check: $f is missing" >&2; exit 1; }
done

echo "== Installing into a clean Debian 12 (mmdebstrap): its Depends must bring what it loads"
# A minimal system with apt, the package installed there from its Depends alone, and the
# installed vellicor-cli applying .gitignore rules (libgit2 is loaded by name only then, so no
# package tool would notice its absence). The repository is made by hand: git is not there.
cp "$deb" "$tree/vellicor.deb"
mmdebstrap --variant=apt --quiet \
    --customize-hook="copy-in $tree/vellicor.deb /tmp" \
    --customize-hook='chroot "$1" apt-get install -y -qq --no-install-recommends /tmp/vellicor.deb >/dev/null' \
    --customize-hook='chroot "$1" sh -ec "
        mkdir -p /tmp/r/.git/objects /tmp/r/.git/refs/heads
        printf \"ref: refs/heads/main\\n\" > /tmp/r/.git/HEAD
        printf \"*.log\\n\" > /tmp/r/.gitignore
        printf x > /tmp/r/a.log
        printf x > /tmp/r/b.txt
        vellicor-cli --gitignore /tmp/r > /tmp/listing
        grep -q b.txt /tmp/listing
        ! grep -q a.log /tmp/listing"' \
    bookworm "$tree/clean.tar" http://deb.debian.org/debian

echo "== Installing"
installed=yes
apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
dpkg-query -L vellicor > "$tree/files"

echo "== The installed vellicor-cli"
/usr/bin/vellicor-cli --version | head -n 1 | grep -qx "vellicor-cli (Vellicor) $version"
mkdir -p "$tree/Work/Photos"
printf '1234567890' > "$tree/Work/Photos/a.jpg"
printf 'x' > "$tree/Work/notes.txt"
/usr/bin/vellicor-cli --size --mark=angle "$tree/Work" | tail -n +2 | tr -d '\r' > "$tree/listing"
cat > "$tree/expected" <<LISTING
File type: No special types

<$tree/Work>
  |- <Photos>
  |    |- a.jpg  10Bytes
  *- notes.txt  1Bytes

______  END  ______
LISTING
diff -u "$tree/expected" "$tree/listing"
# The picture command runs the installed helper program.
printf 'line one\r\nline two\r\n' > "$tree/short.txt"
/usr/bin/vellicor-cli --picture "$tree/short.txt"
test -s "$tree/short.txt.jpg"
# The .gitignore rules: libgit2 came with the package's Depends.
git init -q "$tree/Repo"
printf '*.log\n' > "$tree/Repo/.gitignore"
printf 'x' > "$tree/Repo/a.log"
printf 'x' > "$tree/Repo/b.txt"
/usr/bin/vellicor-cli --gitignore "$tree/Repo" > "$tree/git-listing"
grep -q 'b.txt' "$tree/git-listing"
if grep -q 'a.log' "$tree/git-listing"; then
    echo "package-check: --gitignore did not leave a.log out" >&2
    exit 1
fi
if command -v man >/dev/null; then
    man -w vellicor-cli >/dev/null
fi

echo "== Removing"
apt-get remove --purge -y -qq vellicor >/dev/null
installed=no
if dpkg-query -W -f='${Status}' vellicor 2>/dev/null | grep -q "installed"; then
    echo "package-check: vellicor is still installed" >&2
    exit 1
fi
while read -r f; do
    if [ -f "$f" ] || [ -L "$f" ]; then
        echo "package-check: $f is left behind" >&2
        exit 1
    fi
done < "$tree/files"

echo "package-check: done in $(( $(date +%s) - started )) s"
