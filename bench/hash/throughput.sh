#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Hash throughput per core: the program's hashing (bench/hash/hash_files, one thread) against
# sha256sum, md5sum and `xxhsum -H2` on the same warm file.
#
#   bench/hash/throughput.sh [--reps N] [--mb N] [--no-build]
#
#   --reps N     timed runs per contender (default 5; one warm-up run first)
#   --mb N       size of the test file in MiB (default 1024)
#   --no-build   use the hash_files already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (default /var/tmp/vellicor-bench), VELLICOR_BENCH_BUILD
# (default build-bench in the repository). The file is random bytes, made once. Each run is
# timed with /usr/bin/time; the report gives the medians of wall and processor time (user and
# system) and MB/s per processor second, and each of ours against its peer.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=5
mb=1024
do_build=1
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --mb) [ $# -ge 2 ] || { usage >&2; exit 2; }; mb=$2; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
for v in "$reps" "$mb"; do
    case "$v" in '' | *[!0-9]* | 0) echo "throughput.sh: --reps and --mb need a positive number" >&2; exit 2 ;; esac
done
for tool in /usr/bin/time sha256sum md5sum xxhsum; do
    command -v "$tool" >/dev/null || { echo "throughput.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
tool=$build/bench/hash/hash_files
if [ "$do_build" = 1 ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >"$bench.hash-cmake.log" 2>&1 || { cat "$bench.hash-cmake.log" >&2; exit 1; }
    cmake --build "$build" -j 2 --target hash_files >"$bench.hash-build.log" 2>&1 ||
        { tail -40 "$bench.hash-build.log" >&2; exit 1; }
fi
[ -x "$tool" ] || { echo "throughput.sh: $tool is missing (build without --no-build)" >&2; exit 1; }

mkdir -p "$bench"
file=$bench/hash-$mb.bin
if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" != $((mb * 1048576)) ]; then
    head -c $((mb * 1048576)) /dev/urandom >"$file"
fi
cat "$file" >/dev/null  # warm

declare -A cpu wall
contenders=(ours-sha256 sha256sum ours-md5 md5sum ours-xxh128 xxhsum)
run() {
    local tf=$bench/hash-time out
    case "$1" in
        ours-sha256) /usr/bin/time -f "%e %U %S" -o "$tf" "$tool" sha256 "$file" >/dev/null ;;
        ours-md5) /usr/bin/time -f "%e %U %S" -o "$tf" "$tool" md5 "$file" >/dev/null ;;
        ours-xxh128) /usr/bin/time -f "%e %U %S" -o "$tf" "$tool" xxh128 "$file" >/dev/null ;;
        sha256sum) /usr/bin/time -f "%e %U %S" -o "$tf" sha256sum "$file" >/dev/null ;;
        md5sum) /usr/bin/time -f "%e %U %S" -o "$tf" md5sum "$file" >/dev/null ;;
        xxhsum) /usr/bin/time -f "%e %U %S" -o "$tf" xxhsum -q -H2 "$file" >/dev/null ;;
    esac
    local w u k
    read -r w u k <"$tf"
    wall[$1]+="$(awk -v s="$w" 'BEGIN {printf "%d", s * 1000}') "
    cpu[$1]+="$(awk -v u="$u" -v k="$k" 'BEGIN {printf "%d", (u + k) * 1000}') "
}
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# The digests agree before anything is timed.
for pair in "sha256 sha256sum" "md5 md5sum" "xxh128 xxhsum -H2"; do
    set -- $pair
    k=$1; shift
    a=$("$tool" "$k" "$file" | cut -d' ' -f1)
    b=$("$@" "$file" | cut -d' ' -f1)
    [ "$a" = "$b" ] || { echo "throughput.sh: $k digest differs from $*: $a $b" >&2; exit 1; }
done
for c in "${contenders[@]}"; do run "$c"; done
for c in "${contenders[@]}"; do wall[$c]=""; cpu[$c]=""; done
for ((i = 1; i <= reps; i++)); do
    for ((k = 0; k < ${#contenders[@]}; k++)); do
        run "${contenders[$(((k + i) % ${#contenders[@]}))]}"
    done
done
echo "Hash throughput on a warm file of $mb MiB, $reps runs each, medians; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| contender | wall s | cpu s | MB/s per cpu s |"
echo "|---|---|---|---|"
for c in "${contenders[@]}"; do
    # shellcheck disable=SC2086
    w=$(median ${wall[$c]})
    # shellcheck disable=SC2086
    p=$(median ${cpu[$c]})
    awk -v c="$c" -v w="$w" -v p="$p" -v mb="$mb" \
        'BEGIN {printf "| %s | %.2f | %.2f | %.0f |\n", c, w / 1000, p / 1000, (p > 0 ? mb * 1048.576 / p : 0)}'
done
