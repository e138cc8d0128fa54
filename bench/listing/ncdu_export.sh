#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# ncdu export benchmark: vellicor-cli --format=ncdu against the text listing with the same
# options and against ncdu's own export (`ncdu -0 -e -o`), on a generated tree, warm cache.
#
#   bench/listing/ncdu_export.sh [--reps N] [--tree DIR] [--cli PATH]
#
#   --reps N    timed runs per contender (default 3; one warm-up run of each first)
#   --tree DIR  the tree (default VELLICOR_BENCH_DIR/tree-1000000, made by bench/listing/run.sh
#               or snapshot.sh)
#   --cli PATH  the vellicor-cli to time (default build/cli/vellicor-cli of the repository)
#
# Two option sets: names only, and sizes with dates (every entry stat'ed, as the ncdu export
# always does). Each run is timed with /usr/bin/time (wall time, peak resident memory); the
# contenders alternate within each repetition; the report gives medians as a Markdown table.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
reps=3
tree=$bench/tree-1000000
cli=$repo/build/cli/vellicor-cli

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --tree) [ $# -ge 2 ] || { usage >&2; exit 2; }; tree=$2; shift ;;
        --cli) [ $# -ge 2 ] || { usage >&2; exit 2; }; cli=$2; shift ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
case "$reps" in '' | *[!0-9]* | 0) echo "ncdu_export.sh: --reps needs a positive number" >&2; exit 2 ;; esac
for tool in /usr/bin/time ncdu; do
    command -v "$tool" >/dev/null || { echo "ncdu_export.sh: $tool is missing" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "ncdu_export.sh: $cli is missing" >&2; exit 1; }
[ -d "$tree" ] || { echo "ncdu_export.sh: no tree at $tree (bench/listing/run.sh makes it)" >&2; exit 1; }

export LC_ALL=C.UTF-8
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
entries=$(find "$tree" | wc -l)
declare -A wall rss
sets=(names size-and-date)
declare -A flags=([names]="--include-hidden --include-system"
    [size-and-date]="--include-hidden --include-system --size --date")
contenders=(text ncdu-format ncdu)

# run SET CONTENDER: one timed run
run() {
    local tf=$out/time
    case "$2" in
        # shellcheck disable=SC2086
        text) /usr/bin/time -f "%e %M" -o "$tf" "$cli" -q ${flags[$1]} -o "$out/$1.t.txt" "$tree" ;;
        # shellcheck disable=SC2086
        ncdu-format) /usr/bin/time -f "%e %M" -o "$tf" "$cli" -q ${flags[$1]} --format=ncdu \
            -o "$out/$1.v.json" "$tree" ;;
        ncdu) /usr/bin/time -f "%e %M" -o "$tf" ncdu -0 -e -o "$out/$1.n.json" "$tree" </dev/null ;;
    esac
    local w r
    read -r w r <"$tf"
    wall[$1.$2]+="$(awk -v s="$w" 'BEGIN {printf "%d", s * 1000}') "
    rss[$1.$2]+="$r "
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for s in "${sets[@]}"; do
    for c in "${contenders[@]}"; do run "$s" "$c"; wall[$s.$c]=""; rss[$s.$c]=""; done
    for ((i = 1; i <= reps; i++)); do
        echo "[ncdu_export] $s: run $i of $reps" >&2
        for ((k = 0; k < ${#contenders[@]}; k++)); do
            run "$s" "${contenders[$(((k + i) % ${#contenders[@]}))]}"
        done
    done
done

echo "ncdu export of $tree ($entries entries), $reps runs each, medians, warm cache;" \
    "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| options | contender | wall s | × text | peak RSS MB | output MB |"
echo "|---|---|---|---|---|---|"
for s in "${sets[@]}"; do
    # shellcheck disable=SC2086
    base=$(median ${wall[$s.text]})
    for c in "${contenders[@]}"; do
        # shellcheck disable=SC2086
        w=$(median ${wall[$s.$c]})
        # shellcheck disable=SC2086
        r=$(median ${rss[$s.$c]})
        case "$c" in text) f=$out/$s.t.txt ;; ncdu-format) f=$out/$s.v.json ;; ncdu) f=$out/$s.n.json ;; esac
        awk -v s="$s" -v c="$c" -v w="$w" -v b="$base" -v r="$r" -v o="$(stat -c %s "$f")" \
            'BEGIN {printf "| %s | %s | %.2f | %.2f | %.1f | %.1f |\n", s, c, w / 1000, w / b,
                    r / 1024, o / 1048576}'
    done
done
