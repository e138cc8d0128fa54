#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The hashing listing: vellicor-cli --hash=sha256 over a tree of 10,000 files of 1 MiB, cold and
# warm, against `find DIR -type f -print0 | xargs -0 sha256sum` over the same files.
#
#   bench/hash/listing.sh [--reps N] [--files N] [--threads N] [--no-build]
#
#   --reps N      timed runs per contender and cache state (default 3)
#   --files N     files in the tree (default 10000; 1 MiB each, 100 to a folder)
#   --threads N   vellicor-cli's --threads (default: its own choice)
#   --no-build    use the vellicor-cli already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (default /var/tmp/vellicor-bench), VELLICOR_BENCH_BUILD
# (default build-bench in the repository). Cold runs evict every file first: through
# /proc/sys/vm/drop_caches when this may write it (as root), else with
# posix_fadvise(POSIX_FADV_DONTNEED) on each file (`dd iflag=nocache count=0`), which drops the
# files' pages but not the folders'. The report says which. Both contenders must print the same
# digests before anything is timed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=3
files=10000
threads=
do_build=1
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --files) [ $# -ge 2 ] || { usage >&2; exit 2; }; files=$2; shift ;;
        --threads) [ $# -ge 2 ] || { usage >&2; exit 2; }; threads=$2; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
for v in "$reps" "$files" ${threads:+"$threads"}; do
    case "$v" in '' | *[!0-9]* | 0) echo "listing.sh: --reps, --files and --threads need a positive number" >&2; exit 2 ;; esac
done
for tool in /usr/bin/time sha256sum find xargs dd; do
    command -v "$tool" >/dev/null || { echo "listing.sh: $tool is missing" >&2; exit 1; }
done
cli=$build/cli/vellicor-cli
if [ "$do_build" = 1 ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >"$bench.listing-cmake.log" 2>&1 || { cat "$bench.listing-cmake.log" >&2; exit 1; }
    cmake --build "$build" -j 2 --target vellicor-cli >"$bench.listing-build.log" 2>&1 ||
        { tail -40 "$bench.listing-build.log" >&2; exit 1; }
fi
[ -x "$cli" ] || { echo "listing.sh: $cli is missing (build without --no-build)" >&2; exit 1; }

tree=$bench/hash-tree-$files
if [ ! -f "$tree/.complete" ]; then
    rm -rf "$tree"
    mkdir -p "$tree"
    for ((i = 0; i < files; i++)); do
        d=$tree/d$((i / 100))
        [ -d "$d" ] || mkdir "$d"
        head -c 1048576 /dev/urandom >"$d/f$i"
    done
    touch "$tree/.complete"
fi

if [ -w /proc/sys/vm/drop_caches ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
    eviction="drop_caches (page cache, dentries and inodes)"
    evict() { sync; echo 3 >/proc/sys/vm/drop_caches; }
else
    eviction="posix_fadvise(DONTNEED) per file (folders stay cached)"
    evict() { find "$tree" -type f -exec dd if={} iflag=nocache count=0 status=none \; ; }
fi

ours=("$cli" -q --format=csv --hash=sha256 ${threads:+--threads=$threads} "$tree")
peer() { cd "$tree" && find . -type f ! -name .complete -print0 | xargs -0 sha256sum; }

# Both give the same digest for every file.
a=$("${ours[@]}" | awk -F, 'NR > 1 && $2 == "file" {print $3 "  ./" $1}' | sort)
b=$(peer | sort)
[ "$a" = "$b" ] || { echo "listing.sh: the digests differ from sha256sum's" >&2; exit 1; }

declare -A wall cpu
run() {  # contender, cache state
    local tf=$bench/hash-listing-time w u k
    [ "$2" = cold ] && evict
    case "$1" in
        vellicor) /usr/bin/time -f "%e %U %S" -o "$tf" "${ours[@]}" >/dev/null ;;
        sha256sum) /usr/bin/time -f "%e %U %S" -o "$tf" bash -c "$(declare -f peer); tree='$tree'; peer" >/dev/null ;;
    esac
    read -r w u k <"$tf"
    wall[$1-$2]+="$(awk -v s="$w" 'BEGIN {printf "%d", s * 1000}') "
    cpu[$1-$2]+="$(awk -v u="$u" -v k="$k" 'BEGIN {printf "%d", (u + k) * 1000}') "
}
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
for ((i = 1; i <= reps; i++)); do
    for state in cold warm; do
        [ "$state" = warm ] && peer >/dev/null  # warm for both
        if ((i % 2)); then run vellicor "$state"; run sha256sum "$state"
        else run sha256sum "$state"; run vellicor "$state"; fi
    done
done
echo "Hashing listing of $files files of 1 MiB (SHA-256), $reps runs each, medians; cold: $eviction;"
echo "$(nproc) processors, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| contender | cache | wall s | cpu s |"
echo "|---|---|---|---|"
for c in vellicor sha256sum; do
    for state in cold warm; do
        # shellcheck disable=SC2086
        w=$(median ${wall[$c-$state]})
        # shellcheck disable=SC2086
        p=$(median ${cpu[$c-$state]})
        awk -v c="$c" -v s="$state" -v w="$w" -v p="$p" \
            'BEGIN {printf "| %s | %s | %.2f | %.2f |\n", c, s, w / 1000, p / 1000}'
    done
done
