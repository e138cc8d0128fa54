#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs the whole test suite. VELLICOR_WERROR=ON (as CI sets
# it) makes every warning an error.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELLICOR_WERROR="${VELLICOR_WERROR:-OFF}" >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure --timeout 300 -j2
