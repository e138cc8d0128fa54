#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The ten-volume catalogue: N volumes of ENTRIES entries each, from S generated trees (the tree
# generator with S origins; volume v is tree (v - 1) mod S + 1, so S = N gives N different
# trees), each tree kept as its ncdu export and a plocate database of the live tree (the trees
# but the first are removed once read, so the disk never holds more than two); then
#   - adding the first tree to a catalogue against its warm text listing with the same facts,
#   - the catalogue of all N volumes, added from the exports, and the time of each addition,
#   - 20 patterns of three to six characters cut from the first tree's names, and patterns of
#     one and two characters (one run each: they look at every name): `vellicor-cli --find`
#     against `plocate -b` over the N databases, both without regard to case (`plocate -i`) and
#     with it (`vellicor-cli --case-sensitive`), so each pair answers the same question,
#   - the engine's answer as the Catalogue window's search thread gets it (until the table's
#     10,000 rows are there, and until the count is), and the window itself, offscreen, with
#     each pattern typed a key at a time (until its rows show, and until the count does),
#   - the sizes of the catalogue, the plocate databases and the exports.
#
#   bench/listing/catalogue_10m.sh [--volumes N] [--trees S] [--entries N] [--reps N] [--no-build]
#
#   --volumes N   volumes in the catalogue (default 10)
#   --trees S     different trees among them (default: as many as volumes); plocate searches
#                 the databases of the same volumes, so both look at N times ENTRIES names
#   --entries N   entries of each generated tree (default 1000000)
#   --reps N      timed runs per contender (default 3; one warm-up run first)
#   --no-build    use the programs already built in the build folder
#
# Environment: VELLICOR_BENCH_DIR (default /var/tmp/vellicor-bench; this script works in its
# catalogue-10m folder), VELLICOR_BENCH_ORIGIN (the first tree's origin, default 20240611; the
# others follow it), VELLICOR_BENCH_BUILD (default build-bench in the repository). Wall times
# from /usr/bin/time; medians as Markdown tables on standard output.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}/catalogue-10m
origin=${VELLICOR_BENCH_ORIGIN:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
volumes=10
trees=0
entries=1000000
reps=3
do_build=1

say() { echo "[catalogue-10m] $*" >&2; }
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
    case "$1" in
        --volumes) [ $# -ge 2 ] || { usage >&2; exit 2; }; volumes=$2; shift ;;
        --trees) [ $# -ge 2 ] || { usage >&2; exit 2; }; trees=$2; shift ;;
        --entries) [ $# -ge 2 ] || { usage >&2; exit 2; }; entries=$2; shift ;;
        --reps) [ $# -ge 2 ] || { usage >&2; exit 2; }; reps=$2; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
[ "$trees" != 0 ] || trees=$volumes
for n in "$volumes" "$trees" "$entries" "$reps"; do
    case "$n" in '' | *[!0-9]* | 0) echo "catalogue_10m.sh: the counts need positive numbers" >&2; exit 2 ;; esac
done
for tool in /usr/bin/time ncdu plocate updatedb; do
    command -v "$tool" >/dev/null || { echo "catalogue_10m.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

cli=$build/cli/vellicor-cli
make_tree=$build/bench/listing/listing_make_tree
finder=$build/bench/listing/listing_catalogue_find
typist=$build/bench/catalogue_window/bench_catalogue_search
mkdir -p "$bench"
if [ "$do_build" = 1 ]; then
    say "building in $build (Release)"
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=ON >"$bench/cmake.log" 2>&1 || { cat "$bench/cmake.log" >&2; exit 1; }
    cmake --build "$build" -j 2 --target vellicor-cli listing_make_tree listing_catalogue_find \
        bench_catalogue_search >"$bench/build.log" 2>&1 || { tail -40 "$bench/build.log" >&2; exit 1; }
fi
for program in "$cli" "$make_tree" "$finder" "$typist"; do
    [ -x "$program" ] || { echo "catalogue_10m.sh: $program is missing (build without --no-build)" >&2; exit 1; }
done

generator=$(sha1sum "$here/make_tree.cpp" | cut -c1-12)
for ((v = 1; v <= trees; v++)); do
    tree=$bench/tree-$v
    want="origin=$((origin + v - 1)) entries=$entries generator=$generator"
    if [ "$(cat "$bench/v$v.stamp" 2>/dev/null)" != "$want" ] || { [ "$v" = 1 ] && [ ! -d "$tree" ]; }; then
        say "volume $v of $volumes: making the tree, its export and its plocate database"
        rm -rf "$tree" "$bench/v$v.stamp"
        "$make_tree" "$((origin + v - 1))" "$entries" "$tree" >"$bench/tree-$v.log"
        ncdu -0 -e -o "$bench/v$v.ncdu.json" "$tree" </dev/null
        updatedb -l 0 -U "$tree" -o "$bench/v$v.plocate.db"
        echo "$want" >"$bench/v$v.stamp"
        # The first tree stays for the timing against its listing.
        [ "$v" = 1 ] || rm -rf "$tree"
    fi
done
dbs=""
for ((v = 1; v <= volumes; v++)); do
    dbs+="${dbs:+:}$bench/v$(((v - 1) % trees + 1)).plocate.db"
done

declare -A wall
timed() { # label command...
    local label=$1 tf=$bench/time
    shift
    /usr/bin/time -f "%e" -o "$tf" "$@"
    wall[$label]+="$(awk -v s="$(cat "$tf")" 'BEGIN {printf "%d", s * 1000}') "
}
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
seconds() { awk -v ms="$1" 'BEGIN {printf "%.3f", ms / 1000}'; }

options="--include-hidden --include-system --size --date"
scratch=$bench/scratch.sqlite
list() { # shellcheck disable=SC2086
    timed list "$cli" -q $options -o "$bench/list.txt" "$bench/tree-1"; }
add() {
    rm -f "$scratch" "$scratch-wal" "$scratch-shm"
    timed add "$cli" -q --catalogue "$scratch" --catalogue-add --label v1 "$bench/tree-1"
}
say "the first tree: adding against its warm text listing"
list
add
wall[list]=""
wall[add]=""
for ((i = 1; i <= reps; i++)); do
    list
    add
done
rm -f "$scratch" "$scratch-wal" "$scratch-shm"

catalogue=$bench/catalogue.sqlite
rm -f "$catalogue" "$catalogue-wal" "$catalogue-shm"
adds=()
for ((v = 1; v <= volumes; v++)); do
    say "adding volume $v of $volumes from its export"
    timed "from:$v" "$cli" -q --catalogue "$catalogue" --catalogue-add --label "v$v" \
        "$bench/v$(((v - 1) % trees + 1)).ncdu.json"
    adds+=("${wall[from:$v]% }")
done

# Patterns from the first tree's names: the first letters of 20 names spread over the listing.
mapfile -t names < <(sed -n 's/^[ |*-]*\(\[\)\{0,1\}\([A-Za-z][A-Za-z0-9]\{5,\}\).*/\2/p' \
    "$bench/list.txt" | awk 'NR % 997 == 0' | head -n 20)
patterns=()
for ((k = 0; k < ${#names[@]}; k++)); do
    patterns+=("${names[$k]:$((k % 3)):$((3 + k % 4))}")
done
short=(e x ab re)
declare -A hits engine rows
search() { # pattern: without regard to case (v, p), then with it (vc, pc)
    local p=$1
    timed "v:$p" "$cli" -q --catalogue "$catalogue" --find "$p" -o "$bench/find.txt"
    hits[v:$p]=$(wc -l <"$bench/find.txt")
    # plocate's status says whether it found anything, which is no fault here.
    # shellcheck disable=SC2016
    timed "p:$p" sh -c 'plocate -i -b -d "$1" -- "$2" >"$3"; exit 0' sh "$dbs" "$p" "$bench/plocate.txt"
    hits[p:$p]=$(wc -l <"$bench/plocate.txt")
    timed "vc:$p" "$cli" -q --catalogue "$catalogue" --case-sensitive --find "$p" -o "$bench/find.txt"
    hits[vc:$p]=$(wc -l <"$bench/find.txt")
    # shellcheck disable=SC2016
    timed "pc:$p" sh -c 'plocate -b -d "$1" -- "$2" >"$3"; exit 0' sh "$dbs" "$p" "$bench/plocate.txt"
    hits[pc:$p]=$(wc -l <"$bench/plocate.txt")
}
say "searching"
for p in "${patterns[@]}"; do
    search "$p"
    for k in v p vc pc; do wall[$k:$p]=""; done
    for ((i = 1; i <= reps; i++)); do search "$p"; done
done
# The short patterns look at every name: one run each, after the long ones warmed the cache.
for p in "${short[@]}"; do search "$p"; done
say "the engine's answer times"
"$finder" "$catalogue" "${patterns[@]}" >/dev/null
for ((i = 1; i <= reps; i++)); do
    while IFS=$'\t' read -r p shown counted _; do
        rows[$p]+="$shown "
        engine[$p]+="$counted "
    done < <("$finder" "$catalogue" "${patterns[@]}")
done
while IFS=$'\t' read -r p shown counted _; do
    rows[$p]+="$shown "
    engine[$p]+="$counted "
done < <("$finder" "$catalogue" "${short[@]}")
say "the window, typed a key at a time (120 ms apart)"
declare -A typed_rows typed_count
for ((i = 1; i <= reps; i++)); do
    while IFS=$'\t' read -r p shown counted _; do
        typed_rows[$p]+="$shown "
        typed_count[$p]+="$counted "
    done < <(QT_QPA_PLATFORM=offscreen "$typist" "$catalogue" 120 "${patterns[@]}" "${short[@]}" \
        2>/dev/null | sed '1d; /^median/d; /^slowest/d')
done

size_mb() { du -cb "$@" | tail -1 | awk '{printf "%.1f", $1 / 1048576}'; }
echo "Catalogue of $volumes volumes of $entries entries from $trees generated tree(s) (origins" \
    "$origin to $((origin + trees - 1))), $reps runs each after a warm-up, medians; load:" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "| step | wall s |"
echo "|---|---|"
# shellcheck disable=SC2086
echo "| text listing of the first tree ($options) | $(seconds "$(median ${wall[list]})") |"
# shellcheck disable=SC2086
echo "| --catalogue-add of the first tree (live) | $(seconds "$(median ${wall[add]})") |"
echo "| --catalogue-add of each export, volumes 1 to $volumes | $(for a in "${adds[@]}"; do printf '%s ' "$(seconds "$a")"; done)|"
echo
echo "Without regard to case: \`vellicor-cli --find\` against \`plocate -i -b\`; with it:" \
    "\`vellicor-cli --case-sensitive --find\` against \`plocate -b\`. Engine and window: ms until" \
    "the table's rows are there / until the count is."
echo
echo "| pattern | --find s | hits | plocate -i -b s | hits | --case-sensitive s | hits | plocate -b s | hits | engine ms | window ms |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
declare -A med
vmed=()
pmed=()
cmed=()
qmed=()
emed=()
rmed=()
wmed=()
for p in "${patterns[@]}" "${short[@]}"; do
    for k in v p vc pc; do
        # shellcheck disable=SC2086
        med[$k]=$(median ${wall[$k:$p]})
    done
    # shellcheck disable=SC2086
    e=$(median ${engine[$p]})
    # shellcheck disable=SC2086
    r=$(median ${rows[$p]})
    # shellcheck disable=SC2086
    wr=$(median ${typed_rows[$p]})
    # shellcheck disable=SC2086
    wc_=$(median ${typed_count[$p]})
    if [ ${#p} -ge 3 ]; then
        vmed+=("${med[v]}"); pmed+=("${med[p]}"); cmed+=("${med[vc]}"); qmed+=("${med[pc]}")
        emed+=("$e"); rmed+=("$r"); wmed+=("$wr")
    fi
    echo "| $p | $(seconds "${med[v]}") | ${hits[v:$p]} | $(seconds "${med[p]}") | ${hits[p:$p]}" \
        "| $(seconds "${med[vc]}") | ${hits[vc:$p]} | $(seconds "${med[pc]}") | ${hits[pc:$p]}" \
        "| $r / $e | $wr / $wc_ |"
done
echo
slowest() { printf '%s\n' "$@" | sort -n | tail -1; }
awk -v v="$(median "${vmed[@]}")" -v l="$(median "${pmed[@]}")" -v w="$(slowest "${vmed[@]}")" \
    -v c="$(median "${cmed[@]}")" -v q="$(median "${qmed[@]}")" -v cw="$(slowest "${cmed[@]}")" \
    -v e="$(median "${emed[@]}")" -v ew="$(slowest "${emed[@]}")" \
    -v r="$(median "${rmed[@]}")" -v rw="$(slowest "${rmed[@]}")" \
    -v t="$(median "${wmed[@]}")" -v tw="$(slowest "${wmed[@]}")" \
    'BEGIN {
        printf "Patterns of 3 or more characters, medians (slowest):\n\n"
        printf "- without regard to case: --find %.3f s (%.3f s) against plocate -i -b %.3f s: %.2fx\n", v / 1000, w / 1000, l / 1000, (l > 0 ? v / l : 0)
        printf "- with it: --find %.3f s (%.3f s) against plocate -b %.3f s: %.2fx\n", c / 1000, cw / 1000, q / 1000, (q > 0 ? c / q : 0)
        printf "- the engine: the rows in %.0f ms (%.0f ms), the count in %.0f ms (%.0f ms)\n", r, rw, e, ew
        printf "- the window, typed: the rows %.0f ms (%.0f ms) after the last key\n", t, tw
    }'
echo
echo "| files | MB |"
echo "|---|---|"
echo "| catalogue ($volumes volumes) | $(size_mb "$catalogue") |"
# The databases and exports of the volumes, each counted once per volume that uses it.
files_of() { for ((v = 1; v <= volumes; v++)); do echo "$bench/v$(((v - 1) % trees + 1)).$1"; done; }
size_sum() { xargs stat -c %s | awk '{s += $1} END {printf "%.1f", s / 1048576}'; }
echo "| plocate databases ($volumes) | $(files_of plocate.db | size_sum) |"
echo "| ncdu exports ($volumes) | $(files_of ncdu.json | size_sum) |"
