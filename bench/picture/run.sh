#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the picture benchmark (Release) and runs it: a 2,000-line export against cjpeg, then the
# peak memory of the largest picture the size limit allows. Usage: sh bench/picture/run.sh
set -e
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-bench-picture}
command -v cjpeg >/dev/null || { echo "cjpeg missing: apt-get install libjpeg-turbo-progs" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELLICOR_BUILD_TESTS=OFF -DVELLICOR_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --target picture_bench -j2
export QT_QPA_PLATFORM=offscreen
"$build/bench/picture/picture_bench" "$@"
[ $# -gt 0 ] || "$build/bench/picture/picture_bench" --largest
