#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs everything the build, the tests and the benchmarks need on Debian 12 (run as root).
set -e
export DEBIAN_FRONTEND=noninteractive
need=""
for p in build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev \
         libjpeg62-turbo-dev libjpeg-turbo-progs libgtest-dev libgmock-dev googletest \
         liburing-dev fonts-dejavu-core fonts-liberation xvfb xauth tree time clang-format help2man bash-completion zsh fish \
         git libgit2-dev rapidjson-dev zlib1g-dev libsqlite3-dev ncdu gdu mtree-netbsd plocate \
         libssl-dev libxxhash-dev xxhash jdupes rmlint \
         acl \
         qt6-tools-dev qt6-l10n-tools qt6-translations-l10n \
         python3 jq python3-markdown-it python3-jsonschema chromium libreoffice-calc-nogui mmdebstrap \
         appstream desktop-file-utils; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends $need
fi
