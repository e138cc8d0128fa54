#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Snapshot benchmark: vellicor-cli --from an ncdu export of the generated tree into the text
# listing with sizes, against ncdu and gdu reading the same export, and against vellicor-cli
# listing the live tree with the same options.
#
#   bench/listing/snapshot.sh [--reps N] [--entries N] [--no-build]
#
#   --reps N      timed runs per contender (default 5; one warm-up run first)
#   --entries N   the tree of bench/listing/run.sh to export (default 1000000)
#   --no-build    use the vellicor-cli and tree maker already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (trees, exports and outputs; default /var/tmp/vellicor-bench),
# VELLICOR_BENCH_ORIGIN (default 20240611), VELLICOR_BENCH_BUILD (default build-bench in the
# repository), as bench/listing/run.sh uses them. The export is made once with `ncdu -0 -e -o`
# (kept beside the tree, with a gzip'ed copy). Each run is timed with /usr/bin/time (wall time
# and peak resident memory); the contenders alternate within each repetition, and the report
# gives the medians as a Markdown table on standard output.
#
# The listing has sizes but no dates: a folder line's date is its creation time, which an ncdu
# export does not keep, so --date is refused for it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
origin=${VELLICOR_BENCH_ORIGIN:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=5
entries=1000000
do_build=1

say() { echo "[snapshot] $*" >&2; }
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
case "$reps" in '' | *[!0-9]* | 0) echo "snapshot.sh: --reps needs a positive number" >&2; exit 2 ;; esac
for tool in /usr/bin/time ncdu gdu gzip; do
    command -v "$tool" >/dev/null || { echo "snapshot.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

. "$here/tree_export.sh"
prepare_tree_and_export snapshot

contenders=(from from-gz live ncdu gdu)
options="--include-hidden --include-system --size"
declare -A wall rss cpu

# run CONTENDER: one timed run; appends the wall time and the processor time, user and system
# (ms), and the peak memory (KiB)
run() {
    local tf=$bench/out/snapshot-time
    local out=$bench/out/snapshot-$1.txt
    case "$1" in
        # shellcheck disable=SC2086
        from) /usr/bin/time -f "%e %M %U %S" -o "$tf" "$cli" -q $options -o "$out" --from "$export_file" ;;
        # shellcheck disable=SC2086
        from-gz) /usr/bin/time -f "%e %M %U %S" -o "$tf" "$cli" -q $options -o "$out" --from "$export_file.gz" ;;
        # shellcheck disable=SC2086
        live) /usr/bin/time -f "%e %M %U %S" -o "$tf" "$cli" -q $options -o "$out" "$tree" ;;
        ncdu) /usr/bin/time -f "%e %M %U %S" -o "$tf" ncdu -0 -f "$export_file" -o /dev/null </dev/null ;;
        gdu) /usr/bin/time -f "%e %M %U %S" -o "$tf" gdu -n -p -f "$export_file" >"$out" </dev/null ;;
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

say "warm-up"
for c in "${contenders[@]}"; do run "$c"; done
for c in "${contenders[@]}"; do wall[$c]=""; rss[$c]=""; cpu[$c]=""; done
for ((i = 1; i <= reps; i++)); do
    say "run $i of $reps"
    for ((k = 0; k < ${#contenders[@]}; k++)); do
        run "${contenders[$(((k + i) % ${#contenders[@]}))]}"
    done
done

# The listing from the export and the live one differ in line 1 only (the time it was made).
same=no
if cmp -s <(tail -n +2 "$bench/out/snapshot-from.txt") <(tail -n +2 "$bench/out/snapshot-live.txt"); then
    same=yes
fi

echo "Snapshot of $tree ($entries entries; export $(($(stat -c %s "$export_file") / 1048576)) MB," \
    "gzip'ed $(($(stat -c %s "$export_file.gz") / 1048576)) MB), $reps runs each, medians;" \
    "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
# On a busy machine the processor time is the steadier measure; the wall time is what a user waits.
echo "| contender | command | wall s | cpu s | peak RSS MB |"
echo "|---|---|---|---|---|"
declare -A command=(
    [from]="vellicor-cli $options --from FILE"
    [from-gz]="vellicor-cli $options --from FILE.gz"
    [live]="vellicor-cli $options TREE"
    [ncdu]="ncdu -0 -f FILE -o /dev/null"
    [gdu]="gdu -n -p -f FILE")
for c in "${contenders[@]}"; do
    # shellcheck disable=SC2086
    w=$(median ${wall[$c]})
    # shellcheck disable=SC2086
    r=$(median ${rss[$c]})
    # shellcheck disable=SC2086
    p=$(median ${cpu[$c]})
    awk -v c="$c" -v cmd="${command[$c]}" -v w="$w" -v p="$p" -v r="$r" \
        'BEGIN {printf "| %s | `%s` | %.2f | %.2f | %.1f |\n", c, cmd, w / 1000, p / 1000, r / 1024}'
done
echo
echo "The listing from the export equals the live listing after line 1: $same"
