#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that vellicor-cli writes the same text listing both ways it can read a tree (one reading
# thread and the default), and, given an older build, the same listing as that build, for a set
# of option combinations. The listings are compared byte for byte but for line 1 (the run's time).
#
#   bench/listing/same_listing.sh [--old OLD_CLI] [--tree DIR | --make-tree MAKE_TREE [--entries N]] CLI
#
#   --old OLD_CLI        also compare with this build (say, one made from an earlier commit)
#   --tree DIR           the tree to list (for example the benchmark's tree-100000)
#   --make-tree PROGRAM  make a tree with the benchmark's generator (listing_make_tree) in a
#                        temporary folder instead, of N entries (default 3000)
#
# Exit status 0 when every pair is the same; 1 names the first difference of each pair that is not.
set -euo pipefail

old=""
tree=""
make_tree=""
entries=3000
while [ $# -gt 1 ]; do
    case "$1" in
        --old) old=$2; shift 2 ;;
        --tree) tree=$2; shift 2 ;;
        --make-tree) make_tree=$2; shift 2 ;;
        --entries) entries=$2; shift 2 ;;
        *) echo "same_listing.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
if [ $# -ne 1 ]; then
    echo "usage: same_listing.sh [--old OLD_CLI] [--tree DIR | --make-tree PROGRAM [--entries N]] CLI" >&2
    exit 2
fi
cli=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$tree" ]; then
    if [ -z "$make_tree" ]; then
        echo "same_listing.sh: give --tree or --make-tree" >&2
        exit 2
    fi
    tree=$work/tree
    "$make_tree" 20240611 "$entries" "$tree" >/dev/null
fi

# One combination a line: a name and the options.
sets=(
    "defaults|"
    "size-date-info|--size --date --folder-info"
    "empty-filters|--exclude-empty --media --document --other-types txt;md --name *a*;*e*"
    "depth-exclude|--depth 3 --exclude *cache*;*.log;[Tt]*"
    "size-order-info-reverse|--sort=size --folder-info --reverse"
    "time-order-date|--sort=time --date"
    "web-hidden-empty|--web-folders --include-hidden --exclude-empty --size --date=creation"
    "top-level-marks|--top-level --mark=angle --size"
    "folders-only-info|--folders-only --folder-info --sort=extension"
    "empty-depth-info|--exclude-empty --depth 4 --folder-info --name *o*;*.TXT --case-sensitive"
)

export LC_ALL=C.UTF-8
status=0
list() {  # list PROGRAM OUTPUT OPTIONS...
    local program=$1 output=$2
    shift 2
    local code=0
    "$program" -q -o "$output" "$@" "$tree" || code=$?
    # Status 3 only says some folders could not be read; both readings must meet the same ones.
    if [ "$code" -ne 0 ] && [ "$code" -ne 3 ]; then
        echo "FAIL: $program $* exited with status $code" >&2
        return 1
    fi
}
same() {  # same NAME A B
    if cmp -s <(tail -n +2 "$2") <(tail -n +2 "$3"); then
        echo "same: $1 ($(wc -l <"$2") lines)"
    else
        echo "DIFFERENT: $1" >&2
        diff <(tail -n +2 "$2") <(tail -n +2 "$3") | head -n 10 >&2 || true
        status=1
    fi
}
for entry in "${sets[@]}"; do
    name=${entry%%|*}
    read -r -a options <<<"${entry#*|}"
    list "$cli" "$work/$name.default" "${options[@]}" || { status=1; continue; }
    list "$cli" "$work/$name.one" --threads 1 "${options[@]}" || { status=1; continue; }
    same "$name, one reading thread against the default" "$work/$name.one" "$work/$name.default"
    if [ -n "$old" ]; then
        list "$old" "$work/$name.old" "${options[@]}" || { status=1; continue; }
        same "$name, against the older build" "$work/$name.old" "$work/$name.default"
    fi
done
exit $status
