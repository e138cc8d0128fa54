#!/bin/bash
# Listing benchmark: vellicor-cli side by side with the classic `tree` command on generated trees.
#
#   bench/listing/run.sh [--quick] [--reps N] [--no-build] [--tree-only]
#
#   --quick      the 100,000-entry tree only, 3 timed runs per command
#   --reps N     timed runs per command (default 5; one discarded warm-up run comes first)
#   --no-build   use the programs already built in the build folder
#   --tree-only  time tree and the floors alone (vellicor-cli left out)
#
# Environment: VELLICOR_BENCH_DIR (trees and outputs; default /var/tmp/vellicor-bench, never the
# repository), VELLICOR_BENCH_SEED (default 20240611), VELLICOR_BENCH_BUILD (build folder; default
# build-bench in the repository), VELLICOR_BENCH_TIMEOUT (seconds per command; default 900).
#
# The trees are made once and kept (a stamp beside each tree names the seed, the entry count and
# the generator's source; a change to any of them makes the tree anew). Each command writes its
# listing to a file in the bench folder. Commands run with LC_ALL=C.UTF-8, warm cache, and
# alternate: vellicor-cli, tree, tree, vellicor-cli, ... so neither always runs right after the
# other. The result is a Markdown report on standard output, also saved in the bench folder;
# progress goes to standard error.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
seed=${VELLICOR_BENCH_SEED:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
timeout_s=${VELLICOR_BENCH_TIMEOUT:-900}
reps=5
sizes=(100000 1000000)
do_build=1
with_vellicor=1
args_text="$*"

usage() { sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; }

while [ $# -gt 0 ]; do
    case "$1" in
        --quick) sizes=(100000); reps=3 ;;
        --reps)
            [ $# -ge 2 ] || { usage >&2; exit 2; }
            reps=$2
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
bench=$(realpath -m "$bench")
case "$bench" in
    "$repo" | "$repo"/*) echo "run.sh: VELLICOR_BENCH_DIR must be outside the repository" >&2; exit 2 ;;
esac

say() { echo "[bench] $*" >&2; }

export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

# ---------------------------------------------------------------- tools and build
if [ "$(id -u)" = 0 ]; then
    sh "$repo/scripts/install-deps.sh"
fi
for tool in tree /usr/bin/time cmake ninja; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (run scripts/install-deps.sh as root)" >&2; exit 1; }
done

make_tree=$build/bench/listing/listing_make_tree
read_floor=$build/bench/listing/listing_read_floor
cli=$build/cli/vellicor-cli
if [ "$do_build" = 1 ]; then
    say "building in $build (Release)"
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >"$bench.cmake.log" 2>&1 ||
        { cat "$bench.cmake.log" >&2; exit 1; }
    targets=(listing_make_tree listing_read_floor)
    [ "$with_vellicor" = 1 ] && targets+=(vellicor-cli)
    cmake --build "$build" -j 2 --target "${targets[@]}" >"$bench.build.log" 2>&1 ||
        { tail -40 "$bench.build.log" >&2; exit 1; }
fi
for prog in "$make_tree" "$read_floor"; do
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
    want="seed=$seed entries=$n generator=$gen_id"
    if [ "$(cat "$dir.stamp" 2>/dev/null)" != "$want" ]; then
        say "making the tree of $n entries in $dir"
        rm -f "$dir.stamp"
        rm -rf "$dir"
        "$make_tree" "$seed" "$n" "$dir" | tee "$dir.log" >&2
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

declare -A res  # results by "size:pair:key"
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
        set_pair "$pair"
        vout=$bench/out/$n-$pair-vellicor.txt
        tout=$bench/out/$n-$pair-tree.txt
        vcmd=("$cli" "${base_v[@]}" "${v_flags[@]}" "$dir" -o "$vout")
        tcmd=(tree "${base_t[@]}" "${t_flags[@]}" -o "$tout" "$dir")
        say "tree of $n entries, $pair: warm-up"
        v_ok=$with_vellicor
        if [ "$v_ok" = 1 ]; then
            rm -f "$vout"
            measure "$vout" "${vcmd[@]}"
            if [ "$rc" != 0 ] || [ ! -s "$vout" ]; then
                say "vellicor-cli failed (exit $rc, output $( [ -s "$vout" ] && echo present || echo missing )):"
                tail -5 "$vout.stderr" >&2 || true
                v_ok=0
            fi
        fi
        measure "$tout" "${tcmd[@]}"
        [ "$rc" = 0 ] || { say "tree failed (exit $rc)"; tail -5 "$tout.stderr" >&2; exit 1; }

        vw=() vr=() vc=() tw=() tr=() tc=()
        for ((r = 0; r < reps; r++)); do
            say "tree of $n entries, $pair: run $((r + 1)) of $reps"
            order=(v t)
            ((r % 2)) && order=(t v)
            for who in "${order[@]}"; do
                if [ "$who" = v ]; then
                    [ "$v_ok" = 1 ] || continue
                    measure "$vout" "${vcmd[@]}"
                    [ "$rc" = 0 ] || { say "vellicor-cli failed (exit $rc)"; v_ok=0; continue; }
                    vw+=("$wall_us")
                    vc+=("$cpu_us")
                    vr+=("$rss_kb")
                else
                    measure "$tout" "${tcmd[@]}"
                    [ "$rc" = 0 ] || { say "tree failed (exit $rc)"; exit 1; }
                    tw+=("$wall_us")
                    tc+=("$cpu_us")
                    tr+=("$rss_kb")
                fi
            done
        done
        res[$n:$pair:t_wall]=$(median "${tw[@]}")
        res[$n:$pair:t_rss]=$(median "${tr[@]}")
        res[$n:$pair:t_cpu]=$(median "${tc[@]}")
        res[$n:$pair:t_lines]=$(wc -l <"$tout")
        res[$n:$pair:v_ok]=$v_ok
        if [ "$v_ok" = 1 ]; then
            res[$n:$pair:v_wall]=$(median "${vw[@]}")
            res[$n:$pair:v_rss]=$(median "${vr[@]}")
            res[$n:$pair:v_cpu]=$(median "${vc[@]}")
            res[$n:$pair:v_lines]=$(wc -l <"$vout")
            [ "$pair" = names ] && res[$n:names:differ]=$(same_names "$tout" "$vout")
        fi
        res[$n:$pair:load]=$(load1)
    done
done
load_end=$(load1)
elapsed=$(($(date +%s) - started))

# ---------------------------------------------------------------- report
{
    echo "Made by \`bench/listing/run.sh${args_text:+ $args_text}\` on $(date -u '+%Y-%m-%d %H:%M UTC'):" \
        "$(nproc) cores ($(awk -F': ' '/model name/ {print $2; exit}' /proc/cpuinfo))," \
        "$(tree --version | awk '{print $1, $2}'), LC_ALL=$LC_ALL, TZ=${TZ:-unset}," \
        "medians of $reps runs each after one warm-up, warm cache, output to a file in the bench folder," \
        "seed $seed; sources at $revision. Load average (1 min) $load_start at the start, $load_end at the end;" \
        "the run took $((elapsed / 60)) min $((elapsed % 60)) s."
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
