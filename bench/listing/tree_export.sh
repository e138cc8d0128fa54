# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the benchmarks that read the generated tree's ncdu export (snapshot.sh, compare.sh,
# catalogue.sh): builds vellicor-cli and the tree maker in Release, makes the tree once and its
# export once (with a gzip'ed copy), each remade only when the generator or its input changed.
#
#   prepare_tree_and_export NAME
#
# Reads here, repo, build, bench, origin, entries and do_build; sets cli, make_tree, tree,
# export_file and want (the stamp of the tree and what is made from it). NAME names the script in
# messages and its build logs.
prepare_tree_and_export() {
    local name=$1
    cli=$build/cli/vellicor-cli
    make_tree=$build/bench/listing/listing_make_tree
    if [ "$do_build" = 1 ]; then
        echo "[$name] building in $build (Release)" >&2
        cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLICOR_BUILD_TESTS=OFF \
            -DVELLICOR_BUILD_GUI=OFF >"$bench.$name-cmake.log" 2>&1 ||
            { cat "$bench.$name-cmake.log" >&2; exit 1; }
        cmake --build "$build" -j 2 --target vellicor-cli listing_make_tree \
            >"$bench.$name-build.log" 2>&1 || { tail -40 "$bench.$name-build.log" >&2; exit 1; }
    fi
    [ -x "$cli" ] || { echo "$name.sh: $cli is missing (build without --no-build)" >&2; exit 1; }

    mkdir -p "$bench/out"
    tree=$bench/tree-$entries
    want="origin=$origin entries=$entries generator=$(sha1sum "$here/make_tree.cpp" | cut -c1-12)"
    if [ "$(cat "$tree.stamp" 2>/dev/null)" != "$want" ]; then
        [ -x "$make_tree" ] || { echo "$name.sh: no tree at $tree and no $make_tree to make it" >&2; exit 1; }
        echo "[$name] making the tree of $entries entries in $tree" >&2
        rm -rf "$tree" "$tree.stamp"
        "$make_tree" "$origin" "$entries" "$tree" >"$tree.log"
        echo "$want" >"$tree.stamp"
    fi
    export_file=$bench/tree-$entries.ncdu.json
    if [ "$(cat "$export_file.stamp" 2>/dev/null)" != "$want" ]; then
        echo "[$name] exporting the tree with ncdu -0 -e -o" >&2
        ncdu -0 -e -o "$export_file" "$tree" </dev/null
        gzip -k -f "$export_file"
        echo "$want" >"$export_file.stamp"
    fi
}
