#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Catalogue benchmark: adding the generated tree to a catalogue against its warm text listing
# with the same facts (sizes and dates), searching the catalogue against plocate on the same
# names, and the catalogue's size against the plocate database and the ncdu export of the tree.
#
#   bench/listing/catalogue.sh [--reps N] [--entries N] [--volumes N] [--no-build]
#
#   --reps N      timed runs per contender (default 3; one warm-up run first)
#   --entries N   the tree of bench/listing/run.sh to catalogue (default 1000000)
#   --volumes N   the tree is added N times under N labels before the searches (default 1),
#                 so the searches run over N times the entries
#   --no-build    use the vellicor-cli and tree maker already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (trees, catalogues and outputs; default
# /var/tmp/vellicor-bench), VELLICOR_BENCH_ORIGIN (default 20240611), VELLICOR_BENCH_BUILD
# (default build-bench in the repository), as bench/listing/run.sh uses them. Each run is timed
# with /usr/bin/time (wall time and peak resident memory); the report gives the medians as
# Markdown tables on standard output. The searches are 20 patterns of three to six characters
# taken from the tree's names, then patterns of one and two characters (which the trigram index
# cannot narrow), each against `plocate -b` on a database of the same tree.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
origin=${VELLICOR_BENCH_ORIGIN:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=3
entries=1000000
volumes=1
do_build=1

say() { echo "[catalogue] $*" >&2; }
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --entries) [ $# -ge 2 ] || { usage >&2; exit 2; }; entries=$2; shift ;;
        --volumes) [ $# -ge 2 ] || { usage >&2; exit 2; }; volumes=$2; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
for n in "$reps" "$volumes"; do
    case "$n" in '' | *[!0-9]* | 0) echo "catalogue.sh: --reps and --volumes need a positive number" >&2; exit 2 ;; esac
done
for tool in /usr/bin/time ncdu plocate updatedb; do
    command -v "$tool" >/dev/null || { echo "catalogue.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

. "$here/tree_export.sh"
prepare_tree_and_export catalogue
catalogue=$bench/out/catalogue.sqlite
plocate_db=$bench/out/catalogue-plocate.db
options="--include-hidden --include-system --size --date"
declare -A wall rss

# timed LABEL COMMAND...: one timed run; appends the wall time (ms) and the peak memory (KiB)
timed() {
    local label=$1 tf=$bench/out/catalogue-time
    shift
    /usr/bin/time -f "%e %M" -o "$tf" "$@"
    local w r
    read -r w r <"$tf"
    wall[$label]+="$(awk -v s="$w" 'BEGIN {printf "%d", s * 1000}') "
    rss[$label]+="$r "
}
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
row() { # label command
    # shellcheck disable=SC2086
    awk -v c="$1" -v cmd="$2" -v w="$(median ${wall[$1]})" -v r="$(median ${rss[$1]})" \
        'BEGIN {printf "| %s | `%s` | %.2f | %.1f |\n", c, cmd, w / 1000, r / 1024}'
}

rm -f "$catalogue" "$catalogue-wal" "$catalogue-shm"
# shellcheck disable=SC2086
list() { timed list "$cli" -q $options -o "$bench/out/catalogue-list.txt" "$tree"; }
add() { timed add "$cli" -q --catalogue "$catalogue" --catalogue-add --label v1 "$tree"; }
locate_db() { timed updatedb updatedb -l 0 -U "$tree" -o "$plocate_db"; }
say "warm-up"
list
add
locate_db
for label in list add updatedb; do wall[$label]=""; rss[$label]=""; done
for ((i = 1; i <= reps; i++)); do
    say "adding, run $i of $reps"
    list
    add
    locate_db
done
# The searches and the size: a catalogue made afresh, without the pages the replaced volumes
# freed (SQLite reuses them for the next addition but does not give them back).
rm -f "$catalogue" "$catalogue-wal" "$catalogue-shm"
for ((v = 1; v <= volumes; v++)); do
    say "adding volume $v of $volumes"
    "$cli" -q --catalogue "$catalogue" --catalogue-add --label "v$v" "$tree"
done

# Patterns from the tree's names: the first letters of 20 names spread over the listing.
mapfile -t names < <(sed -n 's/^[ |*-]*\(\[\)\{0,1\}\([A-Za-z][A-Za-z0-9]\{5,\}\).*/\2/p' \
    "$bench/out/catalogue-list.txt" | awk 'NR % 997 == 0' | head -n 20)
patterns=()
for ((k = 0; k < ${#names[@]}; k++)); do
    patterns+=("${names[$k]:$((k % 3)):$((3 + k % 4))}")
done
short=(e x ab re)
declare -A hits
search() { # pattern
    local p=$1
    timed "v:$p" "$cli" -q --catalogue "$catalogue" --find "$p" -o "$bench/out/catalogue-find.txt"
    hits[v:$p]=$(wc -l <"$bench/out/catalogue-find.txt")
    # plocate's status says whether it found anything, which is no fault here.
    timed "p:$p" sh -c 'plocate -b -d "$1" -- "$2" >"$3"; exit 0' sh "$plocate_db" "$p" "$bench/out/catalogue-plocate.txt"
    hits[p:$p]=$(wc -l <"$bench/out/catalogue-plocate.txt")
}
say "searching"
for p in "${patterns[@]}" "${short[@]}"; do
    search "$p"
    for label in "v:$p" "p:$p"; do wall[$label]=""; rss[$label]=""; done
    for ((i = 1; i <= reps; i++)); do search "$p"; done
done

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN {printf "%.1f", b / 1048576}'; }
echo "Catalogue of $tree ($entries entries, $volumes volume(s) in the catalogue for the searches)," \
    "$reps runs each, medians; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| contender | command | wall s | peak RSS MB |"
echo "|---|---|---|---|"
row list "vellicor-cli $options -o FILE TREE"
row add "vellicor-cli --catalogue-add TREE"
row updatedb "updatedb -l 0 -U TREE -o DB"
echo
echo "| pattern | vellicor-cli --find s | hits | plocate -b s | hits (whole tree, 1 volume) |"
echo "|---|---|---|---|---|"
vmed=()
pmed=()
for p in "${patterns[@]}" "${short[@]}"; do
    # shellcheck disable=SC2086
    v=$(median ${wall[v:$p]})
    # shellcheck disable=SC2086
    l=$(median ${wall[p:$p]})
    if [ ${#p} -ge 3 ]; then vmed+=("$v"); pmed+=("$l"); fi
    awk -v p="$p" -v v="$v" -v vh="${hits[v:$p]}" -v l="$l" -v lh="${hits[p:$p]}" \
        'BEGIN {printf "| %s | %.3f | %s | %.3f | %s |\n", p, v / 1000, vh, l / 1000, lh}'
done
echo
awk -v v="$(median "${vmed[@]}")" -v l="$(median "${pmed[@]}")" -v w="$(printf '%s\n' "${vmed[@]}" | sort -n | tail -1)" \
    'BEGIN {printf "Patterns of 3 or more characters: median %.3f s against plocate %.3f s (%.1fx); slowest %.3f s\n", v / 1000, l / 1000, (l > 0 ? v / l : 0), w / 1000}'
echo
echo "| file | MB |"
echo "|---|---|"
echo "| catalogue ($volumes volume(s)) | $(size_mb "$catalogue") |"
echo "| plocate database | $(size_mb "$plocate_db") |"
echo "| ncdu export | $(size_mb "$export_file") |"
echo "| ncdu export, gzip'ed | $(size_mb "$export_file.gz") |"
