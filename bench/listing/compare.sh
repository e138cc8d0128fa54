#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Comparison benchmark: vellicor-cli --compare of two snapshots of the generated tree that differ
# in scattered entries (plain, so each folder is read from the file as the walk opens it, and
# gzip'ed, so each is read whole into a tree), against one warm --from listing of one of them;
# and the live tree against its snapshot, against the warm listing of the tree alone.
#
#   bench/listing/compare.sh [--reps N] [--entries N] [--changes N] [--no-build]
#
#   --reps N      timed runs per contender (default 5; one warm-up run first)
#   --entries N   the tree of bench/listing/run.sh (default 1000000)
#   --changes N   entries whose size the second snapshot changes (default 1000)
#   --no-build    use the vellicor-cli already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (default /var/tmp/vellicor-bench), VELLICOR_BENCH_ORIGIN
# (default 20240611), VELLICOR_BENCH_BUILD (default build-bench in the repository), as
# bench/listing/snapshot.sh uses them; the tree and its ncdu export are made as that script makes
# them. The second snapshot is the export with N sizes changed at random places (python3), so
# the tree itself is never touched. Each run is timed with /usr/bin/time (wall time, processor
# time in user and system mode, peak resident memory); the report gives the medians as a
# Markdown table on standard output, and the ratios the goals are about.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
origin=${VELLICOR_BENCH_ORIGIN:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=5
entries=1000000
changes=1000
do_build=1

say() { echo "[compare] $*" >&2; }
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --entries) [ $# -ge 2 ] || { usage >&2; exit 2; }; entries=$2; shift ;;
        --changes) [ $# -ge 2 ] || { usage >&2; exit 2; }; changes=$2; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
for tool in /usr/bin/time ncdu python3; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

. "$here/tree_export.sh"
prepare_tree_and_export compare
changed=$bench/tree-$entries.changed-$changes.ncdu.json
if [ "$(cat "$changed.stamp" 2>/dev/null)" != "$want" ]; then
    say "changing $changes sizes of the export"
    python3 - "$export_file" "$changed" "$changes" <<'PY'
import random, re, sys
source, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = open(source, "rb").read()
# Files only: an entry whose mode is a regular file's (0o100644 and the like).
spots = [m for m in re.finditer(rb'"asize":(\d+)(?=,[^{}]*"mode":33)', text)]
chosen = sorted(random.Random(7).sample(range(len(spots)), count))
out, last = [], 0
for i in chosen:
    m = spots[i]
    out.append(text[last:m.start(1)])
    out.append(str(int(m.group(1)) + 1 + i % 977).encode())
    last = m.end(1)
out.append(text[last:])
open(target, "wb").write(b"".join(out))
PY
    rm -f "$changed.gz"
    echo "$want" >"$changed.stamp"
fi
[ -s "$changed.gz" ] || gzip -k -f "$changed"

contenders=(two-snapshots two-snapshots-gz from folder-vs-snapshot live)
options="--include-hidden --include-system"
declare -A wall cpu rss

# run CONTENDER: one timed run; appends the wall and processor times (ms) and the peak memory
# (KiB)
run() {
    local tf=$bench/out/compare-time
    local out=$bench/out/compare-$1.txt
    local status=0
    case "$1" in
        # shellcheck disable=SC2086
        two-snapshots) /usr/bin/time -f "%e %U %S %M" -o "$tf" "$cli" -q $options -o "$out" --compare "$export_file" "$changed" || status=$? ;;
        # shellcheck disable=SC2086
        two-snapshots-gz) /usr/bin/time -f "%e %U %S %M" -o "$tf" "$cli" -q $options -o "$out" --compare "$export_file.gz" "$changed.gz" || status=$? ;;
        # shellcheck disable=SC2086
        from) /usr/bin/time -f "%e %U %S %M" -o "$tf" "$cli" -q $options --size -o "$out" --from "$export_file" || status=$? ;;
        # shellcheck disable=SC2086
        folder-vs-snapshot) /usr/bin/time -f "%e %U %S %M" -o "$tf" "$cli" -q $options -o "$out" --compare "$export_file" "$tree" || status=$? ;;
        # shellcheck disable=SC2086
        live) /usr/bin/time -f "%e %U %S %M" -o "$tf" "$cli" -q $options --size -o "$out" "$tree" || status=$? ;;
    esac
    # A comparison that finds changes ends with status 4.
    [ "$status" = 0 ] || [ "$status" = 4 ] || { echo "compare.sh: $1 ended with status $status" >&2; exit 1; }
    local w u s r
    read -r w u s r < <(tail -n 1 "$tf")
    wall[$1]+="$(awk -v s="$w" 'BEGIN {printf "%d", s * 1000}') "
    cpu[$1]+="$(awk -v u="$u" -v s="$s" 'BEGIN {printf "%d", (u + s) * 1000}') "
    rss[$1]+="$r "
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

say "warm-up"
for c in "${contenders[@]}"; do run "$c"; done
for c in "${contenders[@]}"; do wall[$c]=""; cpu[$c]=""; rss[$c]=""; done
for ((i = 1; i <= reps; i++)); do
    say "run $i of $reps"
    for ((k = 0; k < ${#contenders[@]}; k++)); do
        run "${contenders[$(((k + i) % ${#contenders[@]}))]}"
    done
done

echo "Comparison on $tree ($entries entries; $changes sizes changed in the second snapshot)," \
    "$reps runs each, medians; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| contender | command | wall s | cpu s | peak RSS MB |"
echo "|---|---|---|---|---|"
declare -A command=(
    [two-snapshots]="vellicor-cli $options --compare FILE CHANGED"
    [two-snapshots-gz]="vellicor-cli $options --compare FILE.gz CHANGED.gz"
    [from]="vellicor-cli $options --size --from FILE"
    [folder-vs-snapshot]="vellicor-cli $options --compare FILE TREE"
    [live]="vellicor-cli $options --size TREE")
declare -A mw mc mr
for c in "${contenders[@]}"; do
    # shellcheck disable=SC2086
    mw[$c]=$(median ${wall[$c]})
    # shellcheck disable=SC2086
    mc[$c]=$(median ${cpu[$c]})
    # shellcheck disable=SC2086
    mr[$c]=$(median ${rss[$c]})
    awk -v c="$c" -v cmd="${command[$c]}" -v w="${mw[$c]}" -v p="${mc[$c]}" -v r="${mr[$c]}" \
        'BEGIN {printf "| %s | `%s` | %.2f | %.2f | %.1f |\n", c, cmd, w / 1000, p / 1000, r / 1024}'
done
echo
# goal TEXT MEASURED LIMIT: one line of the goals, met or missed.
goal() {
    awk -v n="$1" -v m="$2" -v l="$3" \
        'BEGIN {printf "- %s: %.2f (goal: at most %s): %s\n", n, m, l, m <= l ? "met" : "missed"}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / b}'; }
goal "two snapshots, wall time / from's" "$(ratio "${mw[two-snapshots]}" "${mw[from]}")" 1
goal "two snapshots, processor time / from's" "$(ratio "${mc[two-snapshots]}" "${mc[from]}")" 1
goal "two snapshots, peak MB" "$(ratio "${mr[two-snapshots]}" 1024)" 50
goal "folder against its snapshot, wall time / the folder's" \
    "$(ratio "${mw[folder-vs-snapshot]}" "${mw[live]}")" 1.2
echo
if cmp -s <(tail -n +3 "$bench/out/compare-two-snapshots.txt") \
    <(tail -n +3 "$bench/out/compare-two-snapshots-gz.txt"); then
    echo "The reports of the plain and the gzip'ed snapshots are the same after the header lines (time, sides)."
else
    echo "The reports of the plain and the gzip'ed snapshots DIFFER after the header lines."
fi
echo "Changed entries in the report of the two snapshots: $(grep -c '^ .*- ~ ' "$bench/out/compare-two-snapshots.txt" || true)"
echo "Lines of the report of the folder against its snapshot: $(wc -l <"$bench/out/compare-folder-vs-snapshot.txt")"
