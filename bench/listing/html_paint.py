#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""HTML benchmark: how soon a headless Chromium first paints vellicor-cli's HTML page of a large
tree, against tree -H's page of the same tree.

    bench/listing/html_paint.py [--entries N ...] [--reps N] [--timeout S] [--no-build]

  --entries N   the trees of bench/listing/run.sh to list (default 100000 1000000)
  --reps N      page loads per page (default 3), each in a fresh browser
  --timeout S   give up on a page after S seconds (default 300)
  --no-build    use the programs already built in the build folder

Environment: VELLICOR_BENCH_DIR (trees and pages; default /var/tmp/vellicor-bench),
VELLICOR_BENCH_ORIGIN (default 20240611), VELLICOR_BENCH_BUILD (default build-bench in the
repository), as bench/listing/run.sh uses them; a tree it made is used as it is, a missing one is
made the same way. The pages are made with --include-hidden --include-system --size (tree -a -s
-H .). First paint is the page's own "first-contentful-paint" (performance.getEntriesByType),
from the start of the navigation; "complete" is when the document has been read whole
(readyState complete). The report is a Markdown table on standard output.
"""
import argparse
import hashlib
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(REPO, "tests", "formats"))
from chromium_pipe import Chromium, browser_path  # noqa: E402


def say(text):
    print("[html] " + text, file=sys.stderr, flush=True)


def make_tree(make, start_value, entries, folder):
    with open(os.path.join(HERE, "make_tree.cpp"), "rb") as f:
        generator = hashlib.sha1(f.read()).hexdigest()[:12]
    # The stamp run.sh writes, so each script uses the trees the other made.
    want = "origin=%s entries=%d generator=%s" % (start_value, entries, generator)
    stamp = folder + ".stamp"
    if os.path.exists(stamp) and open(stamp).read().strip() == want:
        return
    say("making the tree of %d entries in %s" % (entries, folder))
    subprocess.run(["rm", "-rf", folder, stamp], check=True)
    with open(folder + ".log", "wb") as log:
        subprocess.run([make, start_value, str(entries), folder], stdout=log, check=True)
    with open(stamp, "w") as f:
        f.write(want + "\n")


def first_paint(browser, page, timeout):
    """(first contentful paint, document complete) in seconds from the navigation's start; None
    for what did not come within the timeout."""
    with tempfile.TemporaryDirectory(prefix="vellicor-html-bench-") as profile:
        chromium = Chromium(browser, profile)
        try:
            chromium.page("Page.enable")
            chromium.page("Page.navigate", url="file://" + page)
            start = time.monotonic()
            paint = complete = None
            while time.monotonic() - start < timeout:
                state = chromium.evaluate(
                    "JSON.stringify([performance.getEntriesByName('first-contentful-paint')"
                    ".map(e => e.startTime), document.readyState, "
                    "performance.timing.domComplete - performance.timing.navigationStart])")
                paints, ready, done = json.loads(state) if state else ([], "", 0)
                if paints and paint is None:
                    paint = paints[0] / 1000
                if ready == "complete" and done > 0:
                    complete = done / 1000
                if paint is not None and complete is not None:
                    break
                time.sleep(0.05)
            return paint, complete
        finally:
            chromium.close()


def shown(values):
    got = [v for v in values if v is not None]
    if len(got) < len(values):
        return "> timeout (%d of %d)" % (len(values) - len(got), len(values))
    return "%.2f" % statistics.median(got)


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--entries", type=int, nargs="+", default=[100000, 1000000])
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--timeout", type=float, default=300)
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()

    bench = os.environ.get("VELLICOR_BENCH_DIR", "/var/tmp/vellicor-bench")
    start_value = os.environ.get("VELLICOR_BENCH_ORIGIN", "20240611")
    build = os.environ.get("VELLICOR_BENCH_BUILD", os.path.join(REPO, "build-bench"))
    cli = os.path.join(build, "cli", "vellicor-cli")
    make = os.path.join(build, "bench", "listing", "listing_make_tree")
    browser = browser_path()
    if not browser:
        sys.exit("html_paint.py: Chromium is not installed (Debian package chromium)")
    if not args.no_build:
        say("building in %s (Release)" % build)
        subprocess.run(["cmake", "-S", REPO, "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DVELLICOR_BUILD_TESTS=OFF",
                        "-DVELLICOR_BUILD_GUI=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "-j", "2", "--target", "vellicor-cli",
                        "listing_make_tree"], check=True, stdout=subprocess.DEVNULL)
    os.makedirs(os.path.join(bench, "out"), exist_ok=True)
    env = dict(os.environ, LC_ALL="C.UTF-8")

    rows = []
    for entries in args.entries:
        tree = os.path.join(bench, "tree-%d" % entries)
        make_tree(make, start_value, entries, tree)
        pages = {
            "vellicor-cli": os.path.join(bench, "out", "html-%d.vellicor.html" % entries),
            "tree -H": os.path.join(bench, "out", "html-%d.tree.html" % entries),
        }
        subprocess.run([cli, "--include-hidden", "--include-system", "--size", "--format=html",
                        "-o", pages["vellicor-cli"], tree], check=True, env=env)
        with open(pages["tree -H"], "wb") as out:
            subprocess.run(["tree", "-a", "-s", "-H", ".", tree], stdout=out, check=True, env=env)
        results = {name: ([], []) for name in pages}
        for rep in range(args.reps):
            # Each repetition starts with the other page.
            order = list(pages) if rep % 2 == 0 else list(reversed(pages))
            for name in order:
                say("%d entries, %s, load %d of %d" % (entries, name, rep + 1, args.reps))
                paint, complete = first_paint(browser, pages[name], args.timeout)
                results[name][0].append(paint)
                results[name][1].append(complete)
        for name, page in pages.items():
            rows.append((entries, name, os.path.getsize(page) / 1048576, shown(results[name][0]),
                         shown(results[name][1])))

    version = subprocess.run([browser, "--version"], stdout=subprocess.PIPE,
                             text=True).stdout.strip()
    print("HTML pages in headless %s, %d loads each, medians; load average before the report: %s"
          % (version, args.reps, open("/proc/loadavg").read().split()[0]))
    print()
    print("| entries | page | MB | first paint s | complete s |")
    print("|---|---|---|---|---|")
    for entries, name, size, paint, complete in rows:
        print("| %d | %s | %.1f | %s | %s |" % (entries, name, size, paint, complete))


if __name__ == "__main__":
    main()
