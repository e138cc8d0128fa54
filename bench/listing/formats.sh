#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats benchmark: vellicor-cli's structured formats (JSON, HTML, Markdown, CSV) against the
# classic text listing on the same generated tree, each writing its results file.
#
#   bench/listing/formats.sh [--reps N] [--entries N] [--no-build]
#
#   --reps N      timed runs per format and option set (default 5; one warm-up run first)
#   --entries N   the tree of bench/listing/run.sh to list (default 1000000)
#   --no-build    use the vellicor-cli already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (trees and outputs; default /var/tmp/vellicor-bench),
# VELLICOR_BENCH_ORIGIN (default 20240611), VELLICOR_BENCH_BUILD (default build-bench in the
# repository), as bench/listing/run.sh uses them; a tree it made is used as it is, a missing one
# is made the same way. Each run is timed with /usr/bin/time (wall time and peak resident
# memory); the formats alternate within each repetition, and the report gives the medians and
# each format's ratio to the text listing's time and its difference in peak memory, as a
# Markdown table on standard output.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
origin=${VELLICOR_BENCH_ORIGIN:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=5
entries=1000000
do_build=1

say() { echo "[formats] $*" >&2; }
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --entries) [ $# -ge 2 ] || { usage >&2; exit 2; }; entries=$2; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
case "$reps" in '' | *[!0-9]* | 0) echo "formats.sh: --reps needs a positive number" >&2; exit 2 ;; esac
command -v /usr/bin/time >/dev/null || { echo "formats.sh: /usr/bin/time is missing (package time)" >&2; exit 1; }

export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

cli=$build/cli/vellicor-cli
make_tree=$build/bench/listing/listing_make_tree
if [ "$do_build" = 1 ]; then
    say "building in $build (Release)"
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >"$bench.formats-cmake.log" 2>&1 ||
        { cat "$bench.formats-cmake.log" >&2; exit 1; }
    cmake --build "$build" -j 2 --target vellicor-cli listing_make_tree \
        >"$bench.formats-build.log" 2>&1 || { tail -40 "$bench.formats-build.log" >&2; exit 1; }
fi
[ -x "$cli" ] || { echo "formats.sh: $cli is missing (build without --no-build)" >&2; exit 1; }

tree=$bench/tree-$entries
want="origin=$origin entries=$entries generator=$(sha1sum "$here/make_tree.cpp" | cut -c1-12)"
if [ "$(cat "$tree.stamp" 2>/dev/null)" != "$want" ]; then
    [ -x "$make_tree" ] || { echo "formats.sh: no tree at $tree and no $make_tree to make it" >&2; exit 1; }
    say "making the tree of $entries entries in $tree"
    rm -rf "$tree" "$tree.stamp"
    "$make_tree" "$origin" "$entries" "$tree" >"$tree.log"
    echo "$want" >"$tree.stamp"
fi
mkdir -p "$bench/out"

formats=(text json html markdown csv)
declare -A flags=([names]="--include-hidden --include-system"
    [size-and-date]="--include-hidden --include-system --size --date=write")
sets=(names size-and-date)
declare -A wall rss bytes

# run FORMAT SET: one timed run; appends the wall time (ms) and the peak memory (KiB)
run() {
    local out=$bench/out/formats-$2.$1
    local tf=$bench/out/formats-time
    # shellcheck disable=SC2086
    /usr/bin/time -f "%e %M" -o "$tf" "$cli" ${flags[$2]} --format="$1" -o "$out" "$tree"
    local w r
    read -r w r <"$tf"
    wall[$1.$2]+="$(awk -v s="$w" 'BEGIN {printf "%d", s * 1000}') "
    rss[$1.$2]+="$r "
    bytes[$1.$2]=$(stat -c %s "$out")
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for set in "${sets[@]}"; do
    say "$set: warm-up"
    for f in "${formats[@]}"; do run "$f" "$set"; done
    for f in "${formats[@]}"; do wall[$f.$set]=""; rss[$f.$set]=""; done
    for ((i = 1; i <= reps; i++)); do
        say "$set: run $i of $reps"
        # Each repetition starts with another format, so none always follows the same one.
        for ((k = 0; k < ${#formats[@]}; k++)); do
            f=${formats[$(((k + i) % ${#formats[@]}))]}
            run "$f" "$set"
        done
    done
done

echo "Formats on $tree ($entries entries), $reps runs each, medians; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| options | format | wall s | × text | peak RSS MB | vs text MB | output MB |"
echo "|---|---|---|---|---|---|---|"
for set in "${sets[@]}"; do
    # shellcheck disable=SC2086
    tw=$(median ${wall[text.$set]})
    # shellcheck disable=SC2086
    tr=$(median ${rss[text.$set]})
    for f in "${formats[@]}"; do
        # shellcheck disable=SC2086
        w=$(median ${wall[$f.$set]})
        # shellcheck disable=SC2086
        r=$(median ${rss[$f.$set]})
        awk -v set="$set" -v f="$f" -v w="$w" -v tw="$tw" -v r="$r" -v tr="$tr" -v b="${bytes[$f.$set]}" \
            'BEGIN {printf "| %s | %s | %.2f | %.2f | %.1f | %+.1f | %.1f |\n",
                set, f, w / 1000, w / tw, r / 1024, (r - tr) / 1024, b / 1048576}'
    done
done
