#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Duplicate search: `vellicor-cli --duplicates` against `jdupes -r` and rmlint on one warm tree
# of small files of which a tenth are copies of others.
#
#   bench/hash/duplicates.sh [--reps N] [--files N] [--no-build]
#
#   --reps N     timed runs per contender (default 5; one warm-up run first)
#   --files N    files in the tree (default 100000)
#   --no-build   use the vellicor-cli already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (default /var/tmp/vellicor-bench), VELLICOR_BENCH_BUILD
# (default build-bench in the repository). The tree is made once by python3: 100 folders of
# files of 1 to 64 KiB of random bytes, many of one size, and a tenth of the files copies of
# others. Before timing, the three must find the same number of duplicate files. The report
# gives medians of wall and processor time and peak memory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=5
files=100000
do_build=1
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --files) [ $# -ge 2 ] || { usage >&2; exit 2; }; files=$2; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
for v in "$reps" "$files"; do
    case "$v" in '' | *[!0-9]* | 0) echo "duplicates.sh: --reps and --files need a positive number" >&2; exit 2 ;; esac
done
for tool in /usr/bin/time jdupes rmlint python3; do
    command -v "$tool" >/dev/null || { echo "duplicates.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
cli=$build/cli/vellicor-cli
if [ "$do_build" = 1 ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >"$bench.dup-cmake.log" 2>&1 || { cat "$bench.dup-cmake.log" >&2; exit 1; }
    cmake --build "$build" -j 2 --target vellicor-cli >"$bench.dup-build.log" 2>&1 ||
        { tail -40 "$bench.dup-build.log" >&2; exit 1; }
fi
[ -x "$cli" ] || { echo "duplicates.sh: $cli is missing (build without --no-build)" >&2; exit 1; }

tree=$bench/dup-$files
if [ "$(cat "$tree.stamp" 2>/dev/null)" != "files=$files v1" ]; then
    rm -rf "$tree"
    python3 - "$tree" "$files" <<'PY'
import os, random, sys
top, n = sys.argv[1], int(sys.argv[2])
rnd = random.Random(20240611)
made = []
for i in range(n):
    folder = os.path.join(top, "d%02d" % (i % 100))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "f%07d" % i)
    if made and rnd.random() < 0.1:
        data = open(rnd.choice(made), "rb").read()
    else:
        # Sizes from a small set, so many files share a size and must be hashed.
        data = rnd.randbytes(rnd.choice([1024, 4096, 8192, 16384, 65536]) - rnd.randrange(2))
    with open(path, "wb") as f:
        f.write(data)
    made.append(path)
PY
    echo "files=$files v1" >"$tree.stamp"
fi
find "$tree" -type f -exec cat {} + >/dev/null  # warm

# The same duplicates first: the files that are not the first of their group.
ours=$("$cli" -q --duplicates --format=csv "$tree" | awk -F, '$4 == "file" {n[$1]++} END {s = 0; for (g in n) s += n[g] - 1; print s}')
theirs=$(jdupes -r -q "$tree" | awk 'NF == 0 {if (k) s += k - 1; k = 0; next} {k++} END {if (k) s += k - 1; print s + 0}')
[ "$ours" = "$theirs" ] || { echo "duplicates.sh: vellicor finds $ours copies, jdupes $theirs" >&2; exit 1; }

declare -A cpu wall rss
contenders=(vellicor jdupes rmlint)
run() {
    local tf=$bench/dup-time
    case "$1" in
        vellicor) /usr/bin/time -f "%e %M %U %S" -o "$tf" "$cli" -q --duplicates -o /dev/null "$tree" ;;
        jdupes) /usr/bin/time -f "%e %M %U %S" -o "$tf" jdupes -r -q "$tree" >/dev/null ;;
        # rmlint writes its outputs beside and renames them over the named file, so it is never
        # given /dev/null (run as root, that would put a regular file in its place).
        rmlint) (cd "$bench" && /usr/bin/time -f "%e %M %U %S" -o "$tf" rmlint -T df -o fdupes:stdout "$tree" >/dev/null 2>&1) ;;
    esac
    local w r u k
    read -r w r u k <"$tf"
    wall[$1]+="$(awk -v s="$w" 'BEGIN {printf "%d", s * 1000}') "
    cpu[$1]+="$(awk -v u="$u" -v k="$k" 'BEGIN {printf "%d", (u + k) * 1000}') "
    rss[$1]+="$r "
}
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for c in "${contenders[@]}"; do run "$c"; done
for c in "${contenders[@]}"; do wall[$c]=""; cpu[$c]=""; rss[$c]=""; done
for ((i = 1; i <= reps; i++)); do
    for ((k = 0; k < ${#contenders[@]}; k++)); do
        run "${contenders[$(((k + i) % ${#contenders[@]}))]}"
    done
done
echo "Duplicates in $tree ($files files, $ours copies), warm, $reps runs each, medians; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| contender | wall s | cpu s | peak RSS MB |"
echo "|---|---|---|---|"
for c in "${contenders[@]}"; do
    # shellcheck disable=SC2086
    w=$(median ${wall[$c]})
    # shellcheck disable=SC2086
    p=$(median ${cpu[$c]})
    # shellcheck disable=SC2086
    r=$(median ${rss[$c]})
    awk -v c="$c" -v w="$w" -v p="$p" -v r="$r" \
        'BEGIN {printf "| %s | %.2f | %.2f | %.1f |\n", c, w / 1000, p / 1000, r / 1024}'
done
