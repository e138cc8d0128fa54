#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Folder opens benchmark: how many folders vellicor-cli opens (openat calls with O_DIRECTORY,
# counted by strace) for one listing, with its default reading and with --threads 1, in the
# orders the walk sorts by. Reading ahead in the walk's own order opens each folder once, as
# the one-thread reading does; a folder read ahead out of order is opened again by the walk.
#
#   bench/listing/opens.sh [CLI] [FOLDER]
#
# CLI defaults to build/cli/vellicor-cli in the repository; FOLDER to a tree of 300 folders with
# accented names and scattered times made once under $VELLICOR_BENCH_DIR (default
# /var/tmp/vellicor-bench). Each count is the median of five runs (the readers' timing varies).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
cli=${1:-$repo/build/cli/vellicor-cli}
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
tree=${2:-$bench/opens/tree}
command -v strace >/dev/null || { echo "needs strace (Debian package strace)" >&2; exit 1; }
mkdir -p "$bench/opens"

if [ ! -d "$tree" ]; then
    python3 - "$tree" <<'PY'
import os, random, sys
rng = random.Random(7)  # the same tree on every run
top = sys.argv[1]
os.makedirs(top)
stems = ["alpha", "Beta", "gamma", "Delta", "\u00e9p\u00e9e", "Zeta", "\u00e4hnlich", "omega",
         "\u00c4rger", "eta", "_x", "B2", "\u00f6konom", "\u00d1and\u00fa", "zz"]
folders = [top]
while len(folders) < 300:
    path = os.path.join(rng.choice(folders), rng.choice(stems) + str(rng.randint(0, 99)))
    if os.path.exists(path):
        continue
    os.mkdir(path)
    folders.append(path)
    for i in range(3):
        with open(os.path.join(path, "f%d.txt" % i), "w") as f:
            f.write("x" * rng.randint(0, 999))
for path in folders:
    t = rng.randint(1_000_000_000, 1_700_000_000)
    os.utime(path, (t, t))
PY
fi

opens() {
    for _ in 1 2 3 4 5; do
        strace -f -qq -e trace=openat -o "$bench/opens/trace" "$cli" "$@" \
            -o "$bench/opens/out.txt" "$tree" >/dev/null 2>&1
        grep -c O_DIRECTORY "$bench/opens/trace"
    done | sort -n | sed -n 3p
}

echo "| options | folders | opens, default reading | opens, --threads 1 |"
echo "|---|---|---|---|"
folders=$(find "$tree" -type d | wc -l)
for options in "" "--sort=time" "--reverse" "--sort=time --reverse" "--size --date=write"; do
    # shellcheck disable=SC2086
    echo "| ${options:-default} | $folders | $(opens $options) | $(opens $options --threads 1) |"
done
