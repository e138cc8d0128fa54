#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Depth benchmark: time and peak memory of vellicor-cli on single chains of nested folders.
#
#   bench/listing/depth.sh [CLI] [DEPTH ...]
#
# CLI defaults to build/cli/vellicor-cli in the repository, the depths to 3000 and 10000. The
# chains are made once under $VELLICOR_BENCH_DIR (default /var/tmp/vellicor-bench), each folder
# named "d" with one file at the bottom. Each depth is listed three times: with the default
# options (the listing streams out as it goes), the same reading on the walk's thread alone
# (--threads 1), and with --folder-info --size (every folder line waits for its subtree, so the
# whole listing is held until the end). The memory the read-ahead holds must not grow with the
# depth faster than the walk's own: the default reading's peak is to stay within twice the
# one-thread peak (the last column marks it). The listing of a chain grows
# with the square of its depth (each line is indented by its depth), so the time and the held
# listing do too; the memory of the walk itself grows linearly.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cli=${1:-$repo/build/cli/vellicor-cli}
shift || true
depths=("$@")
[ ${#depths[@]} -gt 0 ] || depths=(3000 10000)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
mkdir -p "$bench/depth"

make_chain() {
    python3 - "$1" "$2" <<'PY'
import os, sys
top, depth = sys.argv[1], int(sys.argv[2])
os.mkdir(top)
os.chdir(top)
for _ in range(depth):
    os.mkdir("d")
    os.chdir("d")
open("leaf.txt", "w").write("x")
PY
}

echo "| depth | options | wall s | peak RSS MB | listing MB | within 2x of --threads 1 |"
echo "|---|---|---|---|---|---|"
for depth in "${depths[@]}"; do
    chain="$bench/depth/chain$depth"
    [ -d "$chain" ] || make_chain "$chain" "$depth"
    alone=""
    for options in "--threads 1" "" "--folder-info --size"; do
        out="$bench/depth/out$depth.txt"
        # shellcheck disable=SC2086
        /usr/bin/time -f "%e %M" -o "$bench/depth/time" "$cli" $options -o "$out" "$chain"
        read -r wall rss <"$bench/depth/time"
        size=$(stat -c %s "$out")
        goal=""
        if [ "$options" = "--threads 1" ]; then
            alone=$rss
        elif [ -z "$options" ]; then
            goal=$([ "$rss" -le $((2 * alone)) ] && echo met || echo missed)
        fi
        echo "| $depth | ${options:-default} | $wall | $((rss / 1024)) | $((size / 1048576)) | $goal |"
    done
done
