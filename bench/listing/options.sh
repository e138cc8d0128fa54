#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Options benchmark: vellicor-cli's depth limit, exclusions, sort by size and .gitignore rules,
# each beside the tree command doing the same job, on the 1,000,000-entry benchmark tree.
#
#   bench/listing/options.sh [--reps N] [--no-build]
#
#   --reps N    timed runs per command (default 5; one discarded warm-up run comes first)
#   --no-build  use the programs already built in the build folder
#
# Environment: as bench/listing/run.sh (VELLICOR_BENCH_DIR, VELLICOR_BENCH_ORIGIN,
# VELLICOR_BENCH_BUILD). The plain tree is the one run.sh makes (made here if missing). The
# .gitignore pair runs on a second tree of the same random origin, turned into a git working tree with a
# .gitignore file in about one folder of eleven (a few hundred files) holding negations, anchored
# rules, "**" and folder-only rules; it is made once and kept.
#
# Commands run with LC_ALL=C.UTF-8 and a warm cache, alternating vellicor-cli and tree. The result
# is a Markdown table on standard output; progress goes to standard error.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bench=${VELLICOR_BENCH_DIR:-/var/tmp/vellicor-bench}
origin=${VELLICOR_BENCH_ORIGIN:-20240611}
build=${VELLICOR_BENCH_BUILD:-$repo/build-bench}
reps=5
do_build=1
n=1000000

say() { echo "[options] $*" >&2; }
while [ $# -gt 0 ]; do
    case "$1" in
        --reps) reps=${2:?--reps needs a number}; shift ;;
        --no-build) do_build=0 ;;
        -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "options.sh: unknown argument $1" >&2; exit 2 ;;
    esac
    shift
done
case "$reps" in '' | *[!0-9]* | 0) echo "options.sh: --reps needs a positive number" >&2; exit 2 ;; esac
export LC_ALL=C.UTF-8
unset LANG LANGUAGE 2>/dev/null || true

make_tree=$build/bench/listing/listing_make_tree
read_floor=$build/bench/listing/listing_read_floor
cli=$build/cli/vellicor-cli
if [ "$do_build" = 1 ]; then
    say "building in $build (Release)"
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
        -DVELLICOR_BUILD_GUI=OFF >/dev/null
    cmake --build "$build" -j 2 --target listing_make_tree listing_read_floor vellicor-cli >/dev/null
fi
for prog in "$make_tree" "$read_floor" "$cli"; do
    [ -x "$prog" ] || { echo "options.sh: $prog is missing (build without --no-build)" >&2; exit 1; }
done
command -v git >/dev/null || { echo "options.sh: git is missing" >&2; exit 1; }
mkdir -p "$bench/out"

# ---------------------------------------------------------------- trees
gen_id=$(sha1sum "$here/make_tree.cpp" | cut -c1-12)
plain=$bench/tree-$n
if [ "$(cat "$plain.stamp" 2>/dev/null)" != "origin=$origin entries=$n generator=$gen_id" ]; then
    say "making the tree of $n entries in $plain"
    rm -rf "$plain" "$plain.stamp"
    "$make_tree" "$origin" "$n" "$plain" >&2
    echo "origin=$origin entries=$n generator=$gen_id" >"$plain.stamp"
fi

gitree=$bench/tree-$n-git
want="origin=$origin entries=$n generator=$gen_id ignore-rules=$(sed -n '/^# rules:/,/^# end rules/p' "$0" | sha1sum | cut -c1-12)"
if [ "$(cat "$gitree.stamp" 2>/dev/null)" != "$want" ]; then
    say "making the git tree in $gitree"
    rm -rf "$gitree" "$gitree.stamp"
    "$make_tree" "$origin" "$n" "$gitree" >&2
    git -C "$gitree" init -q
    # rules: one of these sets goes into every eleventh folder (walk order), the first set also
    # at the top. They leave out a share of the files and whole folders.
    python3 - "$gitree" <<'PY'
import os, sys
top = sys.argv[1]
sets = [
    "*.tmp\n*.bak\n!important*.bak\n/cache*/\n",
    "build*/\n**/old*/*.log\n",
    "*.o\n*.so\n# comment line\n\\#not-a-comment\n",
    "/data*\n!data[0-9].csv\n*.[Tt][Mm][Pp]\n",
    "**/drafts*/\nsample*\n!sample*.md\n",
]
with open(os.path.join(top, ".gitignore"), "w") as f:
    f.write(sets[0])
count = 1
index = 0
for root, dirs, files in os.walk(top):
    dirs[:] = sorted(d for d in dirs if d != ".git")
    if root == top:
        continue
    index += 1
    if index % 11 == 0:
        with open(os.path.join(root, ".gitignore"), "w") as f:
            f.write(sets[index % len(sets)])
        count += 1
print(f"{count} .gitignore files", file=sys.stderr)
PY
    # end rules
    echo "$want" >"$gitree.stamp"
fi

# ---------------------------------------------------------------- measuring
measure() {  # measure OUT CMD...: sets wall_us, rss_kb
    local out=$1 tf=$bench/out/options-time.txt
    shift
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$tf" "$@" >"$out.stdout" 2>"$out.stderr" || {
        echo "options.sh: failed: $*" >&2
        tail -3 "$out.stderr" >&2
        exit 1
    }
    t1=$(date +%s%N)
    wall_us=$(((t1 - t0) / 1000))
    rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tf")
}
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
secs() { awk -v u="$1" 'BEGIN {printf "%.3f", u / 1e6}'; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

base_v=(--include-hidden --include-system)
base_t=(-a -n --noreport)
declare -A cmd_text
# contender KEY: sets cmd for that key (pair-who)
contender() {
    local out=$bench/out/options-$1.txt
    case "$1" in
        depth-v) cmd=("$cli" "${base_v[@]}" --depth 3 "$plain" -o "$out") ;;
        depth-t) cmd=(tree "${base_t[@]}" -L 3 -o "$out" "$plain") ;;
        exclude-v) cmd=("$cli" "${base_v[@]}" --exclude 'build*;cache*;*.tmp;*.log' "$plain" -o "$out") ;;
        exclude-t) cmd=(tree "${base_t[@]}" --ignore-case -I 'build*|cache*|*.tmp|*.log' -o "$out" "$plain") ;;
        sort-v) cmd=("$cli" "${base_v[@]}" --size --sort=size "$plain" -o "$out") ;;
        sort-t) cmd=(tree "${base_t[@]}" -s --sort=size -o "$out" "$plain") ;;
        gitignore-plain) cmd=("$cli" "${base_v[@]}" "$gitree" -o "$out") ;;
        gitignore-v) cmd=("$cli" "${base_v[@]}" --gitignore "$gitree" -o "$out") ;;
        gitignore-t) cmd=(tree "${base_t[@]}" --gitignore -o "$out" "$gitree") ;;
    esac
    cmd_text[$1]="${cmd[*]}"
}

declare -A wall rss
pairs=("depth:v t" "exclude:v t" "sort:v t" "gitignore:plain v t")
for p in "${pairs[@]}"; do
    pair=${p%%:*}
    read -r -a who <<<"${p#*:}"
    say "$pair: warming up"
    for w in "${who[@]}"; do
        contender "$pair-$w"
        measure "$bench/out/options-$pair-$w.txt" "${cmd[@]}"
    done
    declare -A walls=() rsss=()
    for ((r = 0; r < reps; r++)); do
        say "$pair: run $((r + 1)) of $reps"
        order=("${who[@]}")
        if ((r % 2)); then
            order=()
            for ((i = ${#who[@]} - 1; i >= 0; i--)); do order+=("${who[i]}"); done
        fi
        for w in "${order[@]}"; do
            contender "$pair-$w"
            measure "$bench/out/options-$pair-$w.txt" "${cmd[@]}"
            walls[$w]+=" $wall_us"
            rsss[$w]+=" $rss_kb"
        done
    done
    for w in "${who[@]}"; do
        # shellcheck disable=SC2086
        wall[$pair-$w]=$(median ${walls[$w]})
        # shellcheck disable=SC2086
        rss[$pair-$w]=$(median ${rsss[$w]})
    done
done

lines() { wc -l <"$bench/out/options-$1.txt"; }
echo "Options benchmark, $n entries, medians of $reps warm runs, $(date -u +%Y-%m-%dT%H:%MZ)," \
    "revision $(git -C "$repo" rev-parse --short HEAD), load $(cut -d' ' -f1 /proc/loadavg)"
echo
echo "| pair | program | flags | wall s | peak MB | lines | vs tree |"
echo "|---|---|---|---:|---:|---:|---:|"
row() {  # row PAIR WHO LABEL FLAGS
    local k=$1-$2
    echo "| $1 | $3 | \`$4\` | $(secs "${wall[$k]}") | $(mib "${rss[$k]}") | $(lines "$k") |" \
        "$(ratio "${wall[$k]}" "${wall[$1-t]}") |"
}
row depth v vellicor-cli "--depth 3"
row depth t tree "-L 3"
row exclude v vellicor-cli "--exclude 'build*;cache*;*.tmp;*.log'"
row exclude t tree "--ignore-case -I 'build*|cache*|*.tmp|*.log'"
row sort v vellicor-cli "--size --sort=size"
row sort t tree "-s --sort=size"
row gitignore plain vellicor-cli "(without --gitignore)"
row gitignore v vellicor-cli "--gitignore"
row gitignore t tree "--gitignore"
echo
echo "--gitignore costs $(ratio "${wall[gitignore-v]}" "${wall[gitignore-plain]}")× the run without it" \
    "on the git tree ($(find "$gitree" -name .gitignore -not -path '*/.git/*' | wc -l) .gitignore files)."
