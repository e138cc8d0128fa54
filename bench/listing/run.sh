#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Listing benchmark: vellicor-cli side by side with the classic `tree` command on generated trees,
# with `fd` (names) and `gdu` (folder totals) as further peers and vellicor-cli's one-thread
# reading (`--threads 1`) beside its default.
#
#   bench/listing/run.sh [--quick] [--reps N] [--cold] [--cold-reps N] [--no-build] [--tree-only]
#
#   --quick       the 100,000-entry tree only, 3 timed runs per command
#   --reps N      timed runs per command (default 5; one discarded warm-up run comes first)
#   --cold        also time the names, size and date, and folder totals pairs on the largest tree
#                 with cold caches (the kernel's caches dropped before every run; root only)
#   --cold-reps N cold runs per command (default 3)
#   --no-build    use the programs already built in the build folder
#   --tree-only   time tree, the peers and the floors alone (vellicor-cli left out)
#
# Environment: VELLICOR_BENCH_DIR (trees and outputs; default /var/tmp/vellicor-bench, never the
# repository), VELLICOR_BENCH_ORIGIN (default 20240611), VELLICOR_BENCH_BUILD (build folder; default
# build-bench in the repository), VELLICOR_BENCH_TIMEOUT (seconds per command; default 900).
#
# The trees are made once and kept (a stamp beside each tree names the random origin, the entry count and
# the generator's source; a change to any of them makes the tree anew). Each command writes its
# listing to a file in the bench folder. Commands run with LC_ALL=C.UTF-8, warm cache, and
# alternate: vellicor-cli, tree, tree, vellicor-cli, ... so neither always runs right after the
# other. On the largest tree vellicor-cli is also interrupted part-way through its three reading
# pairs, to time how fast a stop ends it. The result is a Markdown report on standard output, also saved in the bench folder;
# progress goes to standard error.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
origin=${VELLICOR_BENCH_ORIGIN:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
timeout_s=${VELLICOR_BENCH_TIMEOUT:-900}
reps=5
sizes=(100000 1000000)
do_build=1
with_vellicor=1
cold=0
cold_reps=3
args_text="$*"

say() { echo "[bench] $*" >&2; }
usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }

while [ $# -gt 0 ]; do
    case "$1" in
        --quick) sizes=(100000); reps=3 ;;
        --reps)
            [ $# -ge 2 ] || { usage >&2; exit 2; }
            reps=$2
            shift
            ;;
        --cold) cold=1 ;;
        --cold-reps)
            [ $# -ge 2 ] || { usage >&2; exit 2; }
            cold_reps=$2
            shift
            ;;
        --no-build) do_build=0 ;;
        --tree-only) with_vellicor=0 ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
    shift
done
case "$reps" in '' | *[!0-9]* | 0) echo "run.sh: --reps needs a positive number" >&2; exit 2 ;; esac
case "$cold_reps" in '' | *[!0-9]* | 0) echo "run.sh: --cold-reps needs a positive number" >&2; exit 2 ;; esac
bench=$(realpath -m "$bench")
case "$bench" in
    "$repo" | "$repo"/*) echo "run.sh: VELLICOR_BENCH_DIR must be outside the repository" >&2; exit 2 ;;
esac

export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

# ---------------------------------------------------------------- tools and build
if [ "$(id -u)" = 0 ]; then
    sh "$repo/scripts/install-deps.sh"
    # The peers, and liburing for the statx comparison helper (stat_ways).
    need=""
    for p in fd-find gdu liburing-dev; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
    done
    if [ -n "$need" ]; then
        say "installing$need"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >&2
    fi
fi
for tool in tree /usr/bin/time cmake ninja; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (run scripts/install-deps.sh as root)" >&2; exit 1; }
done

make_tree=$build/bench/listing/listing_make_tree
read_floor=$build/bench/listing/listing_read_floor
start_time=$build/bench/listing/listing_start_time
stop_time=$build/bench/listing/listing_stop_time
cli=$build/cli/vellicor-cli
have_fd=0
have_gdu=0
command -v fdfind >/dev/null && have_fd=1
command -v gdu >/dev/null && have_gdu=1
if [ "$do_build" = 1 ]; then
    say "building in $build (Release)"
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >"$bench.cmake.log" 2>&1 ||
        { cat "$bench.cmake.log" >&2; exit 1; }
    targets=(listing_make_tree listing_read_floor listing_start_time listing_stop_time)
    [ "$with_vellicor" = 1 ] && targets+=(vellicor-cli)
    cmake --build "$build" -j 2 --target "${targets[@]}" >"$bench.build.log" 2>&1 ||
        { tail -40 "$bench.build.log" >&2; exit 1; }
fi
for prog in "$make_tree" "$read_floor" "$start_time" "$stop_time"; do
    [ -x "$prog" ] || { echo "run.sh: $prog is missing (build without --no-build)" >&2; exit 1; }
done
if [ "$with_vellicor" = 1 ] && [ ! -x "$cli" ]; then
    echo "run.sh: $cli is missing" >&2
    exit 1
fi

mkdir -p "$bench/out"

# ---------------------------------------------------------------- trees
gen_id=$(sha1sum "$here/make_tree.cpp" | cut -c1-12)
for n in "${sizes[@]}"; do
    dir=$bench/tree-$n
    want="origin=$origin entries=$n generator=$gen_id"
    if [ "$(cat "$dir.stamp" 2>/dev/null)" != "$want" ]; then
        say "making the tree of $n entries in $dir"
        rm -f "$dir.stamp"
        rm -rf "$dir"
        "$make_tree" "$origin" "$n" "$dir" | tee "$dir.log" >&2
        echo "$want" >"$dir.stamp"
    fi
    counted=$("$read_floor" "$dir" | awk '{print $2}')
    if [ "$counted" != "$n" ]; then
        echo "run.sh: $dir holds $counted entries instead of $n; remove $dir.stamp to make it anew" >&2
        exit 1
    fi
done

# ---------------------------------------------------------------- measuring
# measure OUT CMD...: runs CMD once under /usr/bin/time -v; sets wall_us, cpu_us (user + system),
# rss_kb and rc.
measure() {
    local out=$1
    shift
    local tf=$bench/out/time.txt
    rm -f "$tf"
    local t0 t1
    t0=$(date +%s%N)
    rc=0
    timeout --kill-after=10 "$timeout_s" /usr/bin/time -v -o "$tf" "$@" \
        >"$out.stdout" 2>"$out.stderr" || rc=$?
    t1=$(date +%s%N)
    wall_us=$(((t1 - t0) / 1000))
    rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tf" 2>/dev/null || true)
    [ -n "$rss_kb" ] || rss_kb=0
    cpu_us=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.0f", s * 1e6}' "$tf" 2>/dev/null || true)
    [ -n "$cpu_us" ] || cpu_us=0
    if grep -q 'Command terminated by signal' "$tf" 2>/dev/null && [ "$rc" = 0 ]; then rc=128; fi
}

# median of the numbers given (the mean of the middle two for an even count)
median() {
    printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {
        if (NR == 0) { print 0; exit }
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.0f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
secs() { awk -v u="$1" 'BEGIN {printf "%.3f", u / 1e6}'; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
load1() { cut -d' ' -f1 /proc/loadavg; }
x() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.1f", a / b; else print "—"}'; }

pairs=(names size-and-date folder-totals type-filter folders-only)
declare -A label=([names]="names" [size-and-date]="size and date" [folder-totals]="folder totals"
    [type-filter]="type filter" [folders-only]="folders only")
declare -A program=([v]="vellicor-cli" [v1]="vellicor-cli --threads 1" [t]="tree"
    [fd]="fd -H -I" [gdu]="gdu -n -o")
declare -A time_goal=([names]=0.2 [size-and-date]=0.6 [folder-totals]=0.55 [type-filter]=0.25
    [folders-only]=0.2)
base_v=(--include-hidden --include-system)
base_t=(-a -n)

# set_pair PAIR: the flags of both programs for that pair
set_pair() {
    case "$1" in
        names) v_flags=(); t_flags=(--noreport) ;;
        size-and-date)
            v_flags=(--size --date=write)
            t_flags=(-s -D --timefmt '%Y/%m/%d %H:%M:%S' --noreport)
            ;;
        folder-totals) v_flags=(--folder-info); t_flags=(--du --noreport) ;;
        type-filter)
            v_flags=(--image --exclude-empty)
            t_flags=(--ignore-case --prune --noreport -P '*.bmp|*.jpg|*.jpeg|*.gif|*.tif|*.tiff|*.psd')
            ;;
        folders-only) v_flags=(--folders-only); t_flags=(-d --noreport) ;;
    esac
}

# same_names TREE_OUT VELLICOR_OUT: how many names differ between the two "names" listings (the
# tree drawing, the header, the footer and the folder marks taken off; compared as sorted lists).
same_names() {
    # tree's drawing in UTF-8: "│" and two no-break spaces, "├── ", "└── "
    local bar=$'\xe2\x94\x82\xc2\xa0\xc2\xa0 ' tee_=$'\xe2\x94\x9c\xe2\x94\x80\xe2\x94\x80 '
    local end_=$'\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80 '
    tail -n +2 "$1" | LC_ALL=C sed -E "s/^(${bar}|    )*(${tee_}|${end_})//" | LC_ALL=C sort >"$bench/out/names-tree.sorted"
    tr -d '\r' <"$2" | tail -n +5 | head -n -2 |
        LC_ALL=C sed -E 's/^(  [| ]  )*  [|*]- //; s/^\[(.*)\]$/\1/' | LC_ALL=C sort >"$bench/out/names-vellicor.sorted"
    LC_ALL=C comm -3 "$bench/out/names-tree.sorted" "$bench/out/names-vellicor.sorted" | wc -l
    rm -f "$bench/out/names-tree.sorted" "$bench/out/names-vellicor.sorted"
}

drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; }

# contenders PAIR: who is timed for that pair. v = vellicor-cli (its default reading),
# v1 = vellicor-cli --threads 1, t = tree, fd and gdu where they do the same job.
contenders() {
    local list=()
    [ "$with_vellicor" = 1 ] && list+=(v)
    case "$1" in
        names | size-and-date | folder-totals) [ "$with_vellicor" = 1 ] && list+=(v1) ;;
    esac
    list+=(t)
    [ "$1" = names ] && [ "$have_fd" = 1 ] && list+=(fd)
    [ "$1" = folder-totals ] && [ "$have_gdu" = 1 ] && list+=(gdu)
    echo "${list[@]}"
}

# command_of WHO N PAIR OUT: sets cmd to the command line of that contender.
command_of() {
    local dir=$bench/tree-$2
    set_pair "$3"
    case "$1" in
        v) cmd=("$cli" "${base_v[@]}" "${v_flags[@]}" "$dir" -o "$4") ;;
        v1) cmd=("$cli" --threads 1 "${base_v[@]}" "${v_flags[@]}" "$dir" -o "$4") ;;
        t) cmd=(tree "${base_t[@]}" "${t_flags[@]}" -o "$4" "$dir") ;;
        fd) cmd=(sh -c 'exec fdfind -H -I . "$1" >"$2"' fd "$dir" "$4") ;;
        gdu) cmd=(gdu -n -o "$4" "$dir") ;;
    esac
}

# run_pair N PAIR warm|cold REPS: times every contender of the pair, alternating; warm runs
# start with one discarded warm-up run each, cold runs drop the caches before each run.
run_pair() {
    local n=$1 pair=$2 mode=$3 count=$4 who r
    local key=$n:$pair
    [ "$mode" = cold ] && key=cold:$pair
    local -a who_list
    read -r -a who_list <<<"$(contenders "$pair")"
    declare -A walls cpus rsss ok
    for who in "${who_list[@]}"; do
        ok[$who]=1
        walls[$who]="" cpus[$who]="" rsss[$who]=""
        if [ "$mode" = warm ]; then
            command_of "$who" "$n" "$pair" "$bench/out/$n-$pair-$who.txt"
            rm -f "$bench/out/$n-$pair-$who.txt"
            measure "$bench/out/$n-$pair-$who.txt" "${cmd[@]}"
            if [ "$rc" != 0 ] || [ ! -s "$bench/out/$n-$pair-$who.txt" ]; then
                say "$who failed on $pair (exit $rc)"
                tail -5 "$bench/out/$n-$pair-$who.txt.stderr" >&2 || true
                ok[$who]=0
            fi
        fi
    done
    for ((r = 0; r < count; r++)); do
        say "tree of $n entries, $pair, $mode: run $((r + 1)) of $count"
        local -a order=("${who_list[@]}")
        if ((r % 2)); then
            local -a rev=()
            for ((i = ${#order[@]} - 1; i >= 0; i--)); do rev+=("${order[i]}"); done
            order=("${rev[@]}")
        fi
        for who in "${order[@]}"; do
            [ "${ok[$who]}" = 1 ] || continue
            command_of "$who" "$n" "$pair" "$bench/out/${key//:/-}-$who.txt"
            if [ "$mode" = cold ] && ! drop_caches; then
                say "dropping the caches failed"
                ok[$who]=0
                continue
            fi
            measure "$bench/out/${key//:/-}-$who.txt" "${cmd[@]}"
            if [ "$rc" != 0 ]; then
                say "$who failed on $pair (exit $rc)"
                ok[$who]=0
                continue
            fi
            walls[$who]+=" $wall_us"
            cpus[$who]+=" $cpu_us"
            rsss[$who]+=" $rss_kb"
        done
    done
    for who in "${who_list[@]}"; do
        res[$key:$who:ok]=${ok[$who]}
        [ "${ok[$who]}" = 1 ] || continue
        # shellcheck disable=SC2086
        res[$key:$who:wall]=$(median ${walls[$who]})
        # shellcheck disable=SC2086
        res[$key:$who:cpu]=$(median ${cpus[$who]})
        # shellcheck disable=SC2086
        res[$key:$who:rss]=$(median ${rsss[$who]})
        res[$key:$who:lines]=$(wc -l <"$bench/out/${key//:/-}-$who.txt")
    done
    # The default reading and the one-thread reading must write the same listing (the first
    # line holds the time of the run).
    if [ "${ok[v]-0}" = 1 ] && [ "${ok[v1]-0}" = 1 ]; then
        if cmp -s <(tail -n +2 "$bench/out/${key//:/-}-v.txt") <(tail -n +2 "$bench/out/${key//:/-}-v1.txt"); then
            res[$key:same]=identical
        else
            res[$key:same]=DIFFERENT
        fi
    fi
}

declare -A res  # results by "size:pair:who:key" (or "cold:pair:who:key")
report=$bench/results-$(date +%Y%m%d-%H%M%S).md
load_start=$(load1)
revision=$(git -C "$repo" rev-parse --short HEAD 2>/dev/null || echo unknown)
if [ -n "$(git -C "$repo" status --porcelain -- cli listing run platform CMakeLists.txt 2>/dev/null)" ]; then
    revision="$revision with uncommitted changes in the engine or cli"
fi
started=$(date +%s)

for n in "${sizes[@]}"; do
    dir=$bench/tree-$n
    say "tree of $n entries: warming the cache"
    "$read_floor" --stat "$dir" >/dev/null

    # The floors: reading every folder's entries, and that plus statx of every entry.
    for kind in read stat; do
        fl=()
        [ "$kind" = stat ] && fl=(--stat)
        measure "$bench/out/floor" "$read_floor" "${fl[@]}" "$dir"
        walls=()
        rsss=()
        cpus=()
        for ((r = 0; r < reps; r++)); do
            measure "$bench/out/floor" "$read_floor" "${fl[@]}" "$dir"
            walls+=("$wall_us")
            rsss+=("$rss_kb")
            cpus+=("$cpu_us")
        done
        res[$n:floor-$kind:wall]=$(median "${walls[@]}")
        res[$n:floor-$kind:cpu]=$(median "${cpus[@]}")
        res[$n:floor-$kind:rss]=$(median "${rsss[@]}")
    done

    for pair in "${pairs[@]}"; do
        say "tree of $n entries, $pair: warm-up"
        run_pair "$n" "$pair" warm "$reps"
        [ "${res[$n:$pair:t:ok]}" = 1 ] || { say "tree failed"; exit 1; }
        # The names the legacy tables use: vellicor-cli's default against tree.
        for k in wall rss cpu lines; do
            res[$n:$pair:t_$k]=${res[$n:$pair:t:$k]}
            res[$n:$pair:v_$k]=${res[$n:$pair:v:$k]-0}
        done
        res[$n:$pair:v_ok]=${res[$n:$pair:v:ok]-0}
        if [ "${res[$n:$pair:v_ok]}" = 1 ] && [ "$pair" = names ]; then
            res[$n:names:differ]=$(same_names "$bench/out/$n-names-t.txt" "$bench/out/$n-names-v.txt")
        fi
        res[$n:$pair:load]=$(load1)
    done
done

# Cold caches: the largest tree, the pairs whose reading differs, every contender; the kernel's
# caches are dropped right before each run.
cold_n=${sizes[${#sizes[@]} - 1]}
cold_pairs=(names size-and-date folder-totals)
cold_ok=0
cold_note=""
if [ "$cold" = 1 ]; then
    if [ "$(id -u)" != 0 ]; then
        cold_note="not root: the caches cannot be dropped, so there are no cold rows"
    elif ! drop_caches; then
        cold_note="the kernel refused to drop its caches (/proc/sys/vm/drop_caches), so there are no cold rows"
    else
        cold_ok=1
        for pair in "${cold_pairs[@]}"; do
            run_pair "$cold_n" "$pair" cold "$cold_reps"
        done
        res[cold:load]=$(load1)
    fi
    [ -z "$cold_note" ] || say "$cold_note"
fi

# Start-up: a folder of one file, vellicor-cli and tree alternating, 11 runs each.
startup_runs=11
startup_dir=$bench/one-file
mkdir -p "$startup_dir"
[ -f "$startup_dir/only.txt" ] || echo "one file" >"$startup_dir/only.txt"
if [ "$with_vellicor" = 1 ]; then
    say "start-up: a folder of one file"
    sv=() st=() svc=() stc=()
    for ((r = 0; r < startup_runs; r++)); do
        order=(v t)
        ((r % 2)) && order=(t v)
        for who in "${order[@]}"; do
            if [ "$who" = v ]; then
                read -r w c _ rc < <("$start_time" "$cli" "$startup_dir" -o "$bench/out/startup-v.txt")
                sv+=("$w")
                svc+=("$c")
            else
                read -r w c _ rc < <("$start_time" tree -a -n --noreport -o "$bench/out/startup-t.txt" "$startup_dir")
                st+=("$w")
                stc+=("$c")
            fi
        done
    done
    res[startup:v]=$(median "${sv[@]}")
    res[startup:t]=$(median "${st[@]}")
    res[startup:v_cpu]=$(median "${svc[@]}")
    res[startup:t_cpu]=$(median "${stc[@]}")
    res[startup:libs]=$(LD_TRACE_LOADED_OBJECTS=1 "$cli" | grep -c '=>' || true)
    res[startup:load]=$(load1)
fi
# Stopping: an interrupt at a quarter, half and three quarters of the warm run of the default
# reading, for both readings, with the listing going to a results file and to /dev/null. The time
# is from the interrupt to the end of the program; into a file that includes saving the listing
# made so far (written out, synced and renamed into place), into /dev/null it is the stop alone.
stop_reps=3
stop_fractions=(25 50 75)
if [ "$with_vellicor" = 1 ]; then
    n=$cold_n
    for pair in "${cold_pairs[@]}"; do
        full=${res[$n:$pair:v:wall]-}
        [ -n "$full" ] || continue
        say "stopping: $pair"
        for who in v v1; do
            for sink in file null; do
                stop_walls=() stop_sizes=()
                for ((r = 0; r < stop_reps; r++)); do
                    for f in "${stop_fractions[@]}"; do
                        out=$bench/out/stop-$pair-$who.txt
                        [ "$sink" = null ] && out=/dev/null
                        command_of "$who" "$n" "$pair" "$out"
                        read -r us _ _ < <("$stop_time" $((full * f / 100 / 1000)) "${cmd[@]}")
                        [ "$us" = -1 ] && continue
                        stop_walls+=("$us")
                        [ "$sink" = file ] && stop_sizes+=("$(stat -c %s "$out")")
                    done
                done
                res[stop:$pair:$who:$sink]=$(median "${stop_walls[@]}")
                res[stop:$pair:$who:$sink:worst]=$(printf '%s\n' "${stop_walls[@]}" | sort -n | tail -1)
                [ "$sink" = file ] && res[stop:$pair:$who:mb]=$(median "${stop_sizes[@]}")
            done
        done
    done
    res[stop:load]=$(load1)
fi
load_end=$(load1)
elapsed=$(($(date +%s) - started))

# ---------------------------------------------------------------- report
{
    echo "Made by \`bench/listing/run.sh${args_text:+ $args_text}\` on $(date -u '+%Y-%m-%d %H:%M UTC'):" \
        "$(nproc) cores ($(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo))," \
        "$(tree --version | awk '{print $1, $2}')$([ "$have_fd" = 1 ] && echo ", fd $(fdfind --version | awk '{print $2}')")$([ "$have_gdu" = 1 ] && echo ", gdu $(gdu --version | awk '/Version/ {print $2}')"), LC_ALL=$LC_ALL, TZ=${TZ:-unset}," \
        "medians of $reps runs each after one warm-up, warm cache$([ "$cold_ok" = 1 ] && echo " (and $cold_reps cold runs on the largest tree)"), output to a file in the bench folder," \
        "random origin $origin; sources at $revision. Load average (1 min) $load_start at the start, $load_end at the end;" \
        "the run took $((elapsed / 60)) min $((elapsed % 60)) s."
    echo
    if [ "$with_vellicor" = 1 ] || [ "$cold_ok" = 1 ]; then
        n=$cold_n
        echo "Reading, warm and cold, $n entries (medians; warm: $reps runs after a warm-up;" \
            "cold: $cold_reps runs, the kernel's caches dropped before each):"
        echo
        echo "| pair | program | warm s | warm CPU s | warm MB | cold s | cold CPU s | cold MB |"
        echo "|---|---|---:|---:|---:|---:|---:|---:|"
        for pair in "${cold_pairs[@]}"; do
            for who in $(contenders "$pair"); do
                wk=$n:$pair:$who ck=cold:$pair:$who
                if [ "${res[$wk:ok]-0}" = 1 ]; then
                    warm_cells="$(secs "${res[$wk:wall]}") | $(secs "${res[$wk:cpu]}") | $(mib "${res[$wk:rss]}")"
                else
                    warm_cells="— | — | —"
                fi
                if [ "${res[$ck:ok]-0}" = 1 ]; then
                    cold_cells="$(secs "${res[$ck:wall]}") | $(secs "${res[$ck:cpu]}") | $(mib "${res[$ck:rss]}")"
                else
                    cold_cells="— | — | —"
                fi
                echo "| ${label[$pair]} | ${program[$who]} | $warm_cells | $cold_cells |"
            done
        done
        echo
        [ -n "$cold_note" ] && echo "No cold rows: $cold_note." && echo
        [ "$cold" = 1 ] || { echo "No cold rows: run with --cold (as root) for them."; echo; }
        echo "| entries | read entries floor s | read + statx floor s |"
        echo "|---:|---:|---:|"
        echo "| $n | $(secs "${res[$n:floor-read:wall]}") | $(secs "${res[$n:floor-stat:wall]}") |"
        echo
        # goal LABEL A B FACTOR [PLUS]: A ≤ FACTOR × B (+ PLUS), as a line of the goals list.
        goal() {
            if [ -z "$2" ] || [ -z "$3" ] || [ "$2" = 0 ] || [ "$3" = 0 ]; then
                echo "- $1: not measured"
                return
            fi
            awk -v l="$1" -v a="$2" -v b="$3" -v f="$4" -v p="${5:-0}" 'BEGIN {
                r = a / b; lim = f * b + p
                printf "- %s: %.3f against %.3f (%.2f×), goal ≤ %.3f: %s\n", l, a / 1e6, b / 1e6, r,
                    lim / 1e6, (a <= lim ? "met" : "missed") }'
        }
        echo "Goals:"
        echo
        goal "cold names, vellicor-cli against fd" "${res[cold:names:v:wall]-}" "${res[cold:names:fd:wall]-}" 0.8
        goal "cold size and date, against one-thread reading" "${res[cold:size-and-date:v:wall]-}" "${res[cold:size-and-date:v1:wall]-}" 0.5
        goal "cold folder totals, against one-thread reading" "${res[cold:folder-totals:v:wall]-}" "${res[cold:folder-totals:v1:wall]-}" 0.5
        goal "cold folder totals, against gdu" "${res[cold:folder-totals:v:wall]-}" "${res[cold:folder-totals:gdu:wall]-}" 0.6
        goal "warm names, against one-thread reading (no slower)" "${res[$n:names:v:wall]-}" "${res[$n:names:v1:wall]-}" 1
        goal "warm size and date, against the read + statx floor" "${res[$n:size-and-date:v:wall]-}" "${res[$n:floor-stat:wall]-}" 0.8
        goal "warm folder totals, against the read + statx floor" "${res[$n:folder-totals:v:wall]-}" "${res[$n:floor-stat:wall]-}" 0.8
        for pair in "${cold_pairs[@]}"; do
            for mode in warm cold; do
                k=$n:$pair
                [ "$mode" = cold ] && k=cold:$pair
                [ "${res[$k:v:ok]-0}" = 1 ] && [ "${res[$k:v1:ok]-0}" = 1 ] || continue
                awk -v l="$mode ${label[$pair]}" -v a="${res[$k:v:rss]}" -v b="${res[$k:v1:rss]}" 'BEGIN {
                    printf "- %s, peak memory against one-thread reading: %.1f MB against %.1f MB, goal ≤ +20 MB: %s\n",
                        l, a / 1024, b / 1024, (a <= b + 20480 ? "met" : "missed") }'
                echo "  (the listings of both readings: ${res[$k:same]-not compared})"
            done
        done
        if [ -n "${res[startup:v]-}" ]; then
            goal "start-up, a folder of one file, vellicor-cli against tree ($startup_runs runs each; CPU $(awk -v a="${res[startup:v_cpu]}" 'BEGIN {printf "%.1f", a / 1000}') ms against $(awk -v a="${res[startup:t_cpu]}" 'BEGIN {printf "%.1f", a / 1000}') ms; ${res[startup:libs]} shared libraries)" \
                "${res[startup:v]}" "${res[startup:t]}" 2
        fi
        echo
    fi
    if [ -n "${res[stop:load]-}" ]; then
        echo "Stopping ($n entries, warm): from the interrupt to the program's end, medians and the" \
            "slowest of $((stop_reps * ${#stop_fractions[@]})) runs interrupted at ${stop_fractions[*]} % of the" \
            "default reading's run time; load ${res[stop:load]}. Into a results file the time includes" \
            "saving the listing made so far (its median size is given):"
        echo
        echo "| pair | program | into /dev/null ms | slowest ms | into a file ms | slowest ms | listing saved MB |"
        echo "|---|---|---:|---:|---:|---:|---:|"
        worst_null=0
        for pair in "${cold_pairs[@]}"; do
            for who in v v1; do
                k=stop:$pair:$who
                [ -n "${res[$k:null]-}" ] || continue
                awk -v a="${res[$k:null]}" -v b="${res[$k:null:worst]}" -v c="${res[$k:file]}" \
                    -v d="${res[$k:file:worst]}" -v m="${res[$k:mb]}" -v l="${label[$pair]}" \
                    -v p="${program[$who]}" 'BEGIN {
                    printf "| %s | %s | %.0f | %.0f | %.0f | %.0f | %.1f |\n", l, p, a / 1000, b / 1000,
                        c / 1000, d / 1000, m / 1e6 }'
                [ "${res[$k:null:worst]:-0}" -gt "$worst_null" ] && worst_null=${res[$k:null:worst]}
            done
        done
        echo
        awk -v w="$worst_null" 'BEGIN {
            printf "Goal: the stop takes effect within 100 ms (the slowest run into /dev/null): %.0f ms, %s\n",
                w / 1000, (w <= 100000 ? "met" : "missed") }'
        echo
    fi
    echo "vellicor-cli (its default reading) against tree, warm cache:"
    echo
    echo "| entries | pair | vellicor-cli s | tree s | ratio | time goal | vellicor-cli MB | tree MB | memory goal | lines vellicor / tree | load |"
    echo "|---:|---|---:|---:|---:|---|---:|---:|---|---|---:|"
    for n in "${sizes[@]}"; do
        for pair in "${pairs[@]}"; do
            tw=${res[$n:$pair:t_wall]}
            trs=${res[$n:$pair:t_rss]}
            if [ "${res[$n:$pair:v_ok]}" = 1 ]; then
                vw=${res[$n:$pair:v_wall]}
                vrs=${res[$n:$pair:v_rss]}
                ratio=$(awk -v a="$vw" -v b="$tw" 'BEGIN {printf "%.2f", a / b}')
                tg=$(awk -v r="$ratio" -v g="${time_goal[$pair]}" \
                    'BEGIN {printf "≤ %.2f %s", g, (r <= g ? "met" : "missed")}')
                if [ "$pair" = folder-totals ]; then
                    mg=$(awk -v v="$vrs" -v t="$trs" 'BEGIN {printf "≤ tree %s", (v <= t ? "met" : "missed")}')
                else
                    mg=$(awk -v v="$vrs" -v t="$trs" 'BEGIN {printf "≤ tree + 20 MB %s", (v <= t + 20480 ? "met" : "missed")}')
                fi
                echo "| $n | ${label[$pair]} | $(secs "$vw") | $(secs "$tw") | $ratio | $tg | $(mib "$vrs") | $(mib "$trs") | $mg | ${res[$n:$pair:v_lines]} / ${res[$n:$pair:t_lines]} | ${res[$n:$pair:load]} |"
            else
                echo "| $n | ${label[$pair]} | — | $(secs "$tw") | — | — | — | $(mib "$trs") | — | — / ${res[$n:$pair:t_lines]} | ${res[$n:$pair:load]} |"
            fi
        done
    done
    echo
    echo "CPU time (user + system, medians), less stretched by other load than wall time:"
    echo
    echo "| entries | pair | vellicor-cli CPU s | tree CPU s | ratio |"
    echo "|---:|---|---:|---:|---:|"
    for n in "${sizes[@]}"; do
        for pair in "${pairs[@]}"; do
            tcpu=${res[$n:$pair:t_cpu]}
            if [ "${res[$n:$pair:v_ok]}" = 1 ]; then
                vcpu=${res[$n:$pair:v_cpu]}
                echo "| $n | ${label[$pair]} | $(secs "$vcpu") | $(secs "$tcpu") | $(awk -v a="$vcpu" -v b="$tcpu" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "—"}') |"
            else
                echo "| $n | ${label[$pair]} | — | $(secs "$tcpu") | — |"
            fi
        done
    done
    echo
    echo "| entries | read entries floor s | read + statx floor s | read floor CPU s | read + statx floor CPU s | floor MB |"
    echo "|---:|---:|---:|---:|---:|---:|"
    for n in "${sizes[@]}"; do
        echo "| $n | $(secs "${res[$n:floor-read:wall]}") | $(secs "${res[$n:floor-stat:wall]}") | $(secs "${res[$n:floor-read:cpu]}") | $(secs "${res[$n:floor-stat:cpu]}") | $(mib "${res[$n:floor-stat:rss]}") |"
    done

    if [ "${#sizes[@]}" -ge 2 ]; then
        small=${sizes[0]}
        big=${sizes[${#sizes[@]} - 1]}
        echo
        echo "Scale factor, $big entries against $small (linear growth is $((big / small))):"
        echo
        echo "| pair | vellicor-cli time × | vellicor-cli memory × | tree time × | tree memory × |"
        echo "|---|---:|---:|---:|---:|"
        for pair in "${pairs[@]}"; do
            if [ "${res[$small:$pair:v_ok]}" = 1 ] && [ "${res[$big:$pair:v_ok]}" = 1 ]; then
                vt=$(x "${res[$big:$pair:v_wall]}" "${res[$small:$pair:v_wall]}")
                vm=$(x "${res[$big:$pair:v_rss]}" "${res[$small:$pair:v_rss]}")
            else
                vt="—" vm="—"
            fi
            echo "| ${label[$pair]} | $vt | $vm | $(x "${res[$big:$pair:t_wall]}" "${res[$small:$pair:t_wall]}") | $(x "${res[$big:$pair:t_rss]}" "${res[$small:$pair:t_rss]}") |"
        done
        echo
        echo "The floors grew by $(x "${res[$big:floor-read:wall]}" "${res[$small:floor-read:wall]}") × (reading)" \
            "and $(x "${res[$big:floor-stat:wall]}" "${res[$small:floor-stat:wall]}") × (reading and statx)."
    fi

    # A broken run must not pass for a fast one: tree lists every entry plus the top folder; the
    # names listing must hold about as many lines (plus header and footer).
    echo
    for n in "${sizes[@]}"; do
        t=${res[$n:names:t_lines]}
        if [ "${res[$n:names:v_ok]}" = 1 ]; then
            v=${res[$n:names:v_lines]}
            verdict=$(awk -v v="$v" -v t="$t" -v x="${res[$n:names:differ]}" 'BEGIN {d = v - t; if (d < 0) d = -d
                if (d > 10 + t / 100) print "MISMATCH: check the outputs"
                else if (x > 0) printf "MISMATCH: %d names are in one listing only\n", x
                else print "consistent, the same names in both"}')
            echo "Sanity, names listing of $n entries: vellicor-cli $v lines, tree $t lines ($verdict)."
        else
            echo "Sanity, names listing of $n entries: tree $t lines; vellicor-cli not measured."
        fi
    done
} | tee "$report"
say "report saved as $report"
