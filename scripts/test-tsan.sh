#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The engine and the tests of its threads (the reading threads, the comparison's two walks, the
# hashing rounds, the catalogue's store thread) built with ThreadSanitizer (only the engine: the
# windows add nothing concurrent, and Qt is not built for the sanitizer).
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLICOR_ENGINE_ONLY=ON \
    -DVELLICOR_SANITIZE_THREAD=ON -DVELLICOR_WERROR=ON >/dev/null
cmake --build build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure --timeout 600 -j2
