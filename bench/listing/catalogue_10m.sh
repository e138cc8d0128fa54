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
#     against `plocate -b` over the N databases, and the engine's own answer time as the
#     Catalogue window's search thread gets it,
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
mkdir -p "$bench"
if [ "$do_build" = 1 ]; then
    say "building in $build (Release)"
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >"$bench/cmake.log" 2>&1 || { cat "$bench/cmake.log" >&2; exit 1; }
    cmake --build "$build" -j 2 --target vellicor-cli listing_make_tree listing_catalogue_find \
        >"$bench/build.log" 2>&1 || { tail -40 "$bench/build.log" >&2; exit 1; }
fi
for program in "$cli" "$make_tree" "$finder"; do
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
declare -A hits engine
search() { # pattern
    local p=$1
    timed "v:$p" "$cli" -q --catalogue "$catalogue" --find "$p" -o "$bench/find.txt"
    hits[v:$p]=$(wc -l <"$bench/find.txt")
    # plocate's status says whether it found anything, which is no fault here.
    # shellcheck disable=SC2016
    timed "p:$p" sh -c 'plocate -b -d "$1" -- "$2" >"$3"; exit 0' sh "$dbs" "$p" "$bench/plocate.txt"
    hits[p:$p]=$(wc -l <"$bench/plocate.txt")
}
say "searching"
for p in "${patterns[@]}"; do
    search "$p"
    wall[v:$p]=""
    wall[p:$p]=""
    for ((i = 1; i <= reps; i++)); do search "$p"; done
done
# The short patterns look at every name: one run each, after the long ones warmed the cache.
for p in "${short[@]}"; do search "$p"; done
say "the engine's answer times"
"$finder" "$catalogue" "${patterns[@]}" >/dev/null
for ((i = 1; i <= reps; i++)); do
    while IFS=$'\t' read -r p ms _; do
        engine[$p]+="$ms "
    done < <("$finder" "$catalogue" "${patterns[@]}")
done
while IFS=$'\t' read -r p ms _; do
    engine[$p]+="$ms "
done < <("$finder" "$catalogue" "${short[@]}")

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
echo "| pattern | --find s | engine ms | hits | plocate -b s | hits |"
echo "|---|---|---|---|---|---|"
vmed=()
pmed=()
emed=()
for p in "${patterns[@]}" "${short[@]}"; do
    # shellcheck disable=SC2086
    v=$(median ${wall[v:$p]})
    # shellcheck disable=SC2086
    l=$(median ${wall[p:$p]})
    # shellcheck disable=SC2086
    e=$(median ${engine[$p]})
    if [ ${#p} -ge 3 ]; then vmed+=("$v"); pmed+=("$l"); emed+=("$e"); fi
    echo "| $p | $(seconds "$v") | $e | ${hits[v:$p]} | $(seconds "$l") | ${hits[p:$p]} |"
done
echo
awk -v v="$(median "${vmed[@]}")" -v l="$(median "${pmed[@]}")" \
    -v w="$(printf '%s\n' "${vmed[@]}" | sort -n | tail -1)" \
    -v e="$(median "${emed[@]}")" -v ew="$(printf '%s\n' "${emed[@]}" | sort -n | tail -1)" \
    'BEGIN {printf "Patterns of 3 or more characters: --find median %.3f s against plocate %.3f s (%.1fx), slowest %.3f s; the engine alone median %.0f ms, slowest %.0f ms\n", v / 1000, l / 1000, (l > 0 ? v / l : 0), w / 1000, e, ew}'
echo
echo "| files | MB |"
echo "|---|---|"
echo "| catalogue ($volumes volumes) | $(size_mb "$catalogue") |"
# The databases and exports of the volumes, each counted once per volume that uses it.
files_of() { for ((v = 1; v <= volumes; v++)); do echo "$bench/v$(((v - 1) % trees + 1)).$1"; done; }
size_sum() { xargs stat -c %s | awk '{s += $1} END {printf "%.1f", s / 1048576}'; }
echo "| plocate databases ($volumes) | $(files_of plocate.db | size_sum) |"
echo "| ncdu exports ($volumes) | $(files_of ncdu.json | size_sum) |"
