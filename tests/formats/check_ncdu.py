#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks vellicor-cli --format=ncdu against ncdu and gdu themselves, on a real tree with hostile
names (newline, quotes, backslash, a byte that is not UTF-8, 255 bytes), hard links, a FIFO, a
sparse file, an unreadable folder and entries left out by a pattern:

- ncdu -e -f reads the file back, and its export of it holds, for every entry, the same asize,
  dsize, mtime, mode, notreg, hard-link fields, read_error and excluded as ncdu's own export of
  the folder;
- gdu -f shows the same totals as gdu on the folder;
- vellicor-cli --from the file lists what the live folder lists (after the header's first line).

    check_ncdu.py CLI

Exit status 0 passed, 1 failed, 77 skipped (ncdu or gdu missing, with the reason).
As root, every program runs as nobody, so the unreadable folder cannot be read.
"""
import difflib
import json
import os
import shutil
import subprocess
import sys
import tempfile

CLI = sys.argv[1] if len(sys.argv) > 1 else ""
FIELDS = ["asize", "dsize", "mtime", "mode", "notreg", "ino", "nlink", "hlnkc", "read_error",
          "excluded"]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def as_user(argv):
    """The command, as nobody when this runs as root."""
    if os.geteuid() == 0:
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + argv
    return argv


def run(argv, **kwargs):
    env = dict(os.environ, HOME=tempfile.gettempdir())
    result = subprocess.run(as_user(argv), capture_output=True, env=env, **kwargs)
    if result.returncode != 0 and argv[0] != CLI:
        fail("%s exited %d: %s" % (" ".join(argv), result.returncode,
                                   result.stderr.decode(errors="replace")))
    return result


def make_tree(top):
    def write(path, data=b"x"):
        with open(os.path.join(top, path), "wb") as f:
            f.write(data)

    for folder in ["sub", "sub/deep", "locked", "other", ".hidden"]:
        os.mkdir(os.path.join(top, folder))
    write("plain", b"hello")
    write(b'q"b\\s'.decode())
    write("nl\nx")
    write(os.fsdecode(b"raw\xff\xfe"))
    write("c\x01\x7f\t")
    write("n" * 255, b"long")
    write("empty", b"")
    write("sub/a.o", b"object")
    write("sub/deep/kept.txt", b"kept" * 1000)
    write(".hidden/h", b"h")
    write("locked/inner", b"secret")
    os.mkdir(os.path.join(top, "sub/build.o"))
    write("sub/build.o/x", b"x")
    # Hard links: two names in one folder and one in another.
    write("linked", b"L" * 5000)
    os.link(os.path.join(top, "linked"), os.path.join(top, "linked2"))
    os.link(os.path.join(top, "linked"), os.path.join(top, "other/linked3"))
    os.mkfifo(os.path.join(top, "fifo"))
    # Sparse: 10 MB long, 4 KB written.
    with open(os.path.join(top, "sparse"), "wb") as f:
        f.truncate(10 << 20)
        f.seek(5 << 20)
        f.write(b"y" * 4096)
    for root, dirs, files in os.walk(top):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)
    os.chmod(os.path.join(top, "locked"), 0)


def load(path):
    with open(path, "rb") as f:
        return json.loads(f.read().decode("utf-8", "surrogateescape"))


def flatten(export):
    """Every entry of an ncdu export by its path below the top, with the compared fields."""
    entries = {}

    def walk(node, prefix):
        info = node[0] if isinstance(node, list) else node
        path = prefix + "/" + info["name"] if prefix is not None else ""
        entries[path] = {k: info[k] for k in FIELDS if k in info}
        if isinstance(node, list):
            for child in node[1:]:
                walk(child, path)

    walk(export[3], None)
    return entries


def main():
    if not CLI:
        print("usage: check_ncdu.py CLI")
        return 1
    for program in ["ncdu", "gdu"] + (["setpriv"] if os.geteuid() == 0 else []):
        if not shutil.which(program):
            print("SKIPPED: %s is not installed" % program)
            return 77
    work = tempfile.mkdtemp(prefix="vellicor-ncdu-")
    try:
        os.chmod(work, 0o755)
        top = os.path.join(work, "tree")
        out = os.path.join(work, "out")
        os.mkdir(top)
        os.mkdir(out)
        os.chmod(out, 0o777)
        make_tree(top)
        listing = ["--include-system", "--include-hidden", "--exclude", "*.o"]
        ours = os.path.join(out, "v.json")
        run([CLI, "-q", "--format=ncdu", "-o", ours] + listing + [top])
        if not os.path.exists(ours):
            fail("vellicor-cli wrote no file")
            return 1

        # ncdu reads it, and what it makes of it is what it makes of the folder.
        again = os.path.join(out, "n.json")
        live = os.path.join(out, "l.json")
        run(["ncdu", "--ignore-config", "-e", "-f", ours, "-o", again])
        run(["ncdu", "--ignore-config", "-e", "--exclude", "*.o", "-o", live, top])
        if failures:
            return 1
        got, want = flatten(load(again)), flatten(load(live))
        if sorted(got) != sorted(want):
            fail("entries differ: only in ours %r, only in ncdu's %r"
                 % (sorted(set(got) - set(want)), sorted(set(want) - set(got))))
        for path in sorted(set(got) & set(want)):
            if got[path] != want[path]:
                fail("%r: ours %r, ncdu's %r" % (path, got[path], want[path]))
        if "/locked" in want and not want["/locked"].get("read_error"):
            fail("the fixture's locked folder was read: the check of read_error proves nothing")

        # gdu shows the same totals from the file as from the folder (without exclusions,
        # which gdu's own walk has no word for).
        whole = os.path.join(out, "w.json")
        run([CLI, "-q", "--format=ncdu", "-o", whole, "--include-system", "--include-hidden",
             top])
        for flags in [[], ["-a"]]:
            base = ["gdu", "-n", "-p", "-s", "--no-prefix", "-l",
                    os.path.join(out, "gdu.log")] + flags
            from_file = run(base + ["-f", whole]).stdout.split()[:1]
            from_folder = run(base + [top]).stdout.split()[:1]
            if not from_file or from_file != from_folder:
                fail("gdu %s: %r from the file, %r from the folder"
                     % (" ".join(flags), from_file, from_folder))

        # With content digests (fields of Vellicor's own) ncdu and gdu read the file as without.
        for kind in ["sha256", "md5", "xxh128"]:
            hashed = os.path.join(out, "h-%s.json" % kind)
            run([CLI, "-q", "--format=ncdu", "--hash=" + kind, "-o", hashed] + listing + [top])
            if b'"vellicor_%s":"' % kind.encode() not in open(hashed, "rb").read():
                fail("--hash=%s: no vellicor_%s field in the export" % (kind, kind))
            again_hashed = os.path.join(out, "nh-%s.json" % kind)
            run(["ncdu", "--ignore-config", "-e", "-f", hashed, "-o", again_hashed])
            if os.path.exists(again_hashed) and flatten(load(again_hashed)) != flatten(load(again)):
                fail("--hash=%s: ncdu reads the export otherwise than without digests" % kind)
            base = ["gdu", "-n", "-p", "-s", "--no-prefix", "-l", os.path.join(out, "gdu.log")]
            if run(base + ["-f", hashed]).stdout.split()[:1] != run(base + ["-f", ours]).stdout.split()[:1]:
                fail("--hash=%s: gdu's total from the export differs from without digests" % kind)

        # The listing from the file is the listing of the folder.
        shown = ["--size", "--folder-info", "--date"] + listing
        direct = run([CLI, "-q"] + shown + [top])
        from_snapshot = run([CLI, "-q"] + shown + ["--from", ours])
        if from_snapshot.returncode not in (0, 3):
            fail("--from: exit %d: %s" % (from_snapshot.returncode,
                                          from_snapshot.stderr.decode(errors="replace")))
        body = [r.stdout.split(b"\n", 1)[1] if b"\n" in r.stdout else b""
                for r in (direct, from_snapshot)]
        # The line after the end counts what this run left out: entries the exporter left out
        # are marks in the file, which a listing from it does not count as its own patterns'.
        # Up to the end the two are the same, and both name the folder that could not be read.
        end = b"______  END  ______"
        after = [b[b.find(end):] if end in b else b"" for b in body]
        body = [b[:b.find(end)] if end in b else b for b in body]
        for tail in after:
            if b"1 folder could not be read" not in tail:
                fail("the unread folder is not counted after the end: %r" % tail)
        if not body[0] or body[0] != body[1]:
            fail("--from the file lists otherwise than the folder:\n%s"
                 % "\n".join(difflib.unified_diff(
                     body[0].decode(errors="replace").split("\n"),
                     body[1].decode(errors="replace").split("\n"),
                     "folder", "file", lineterm="")))
    finally:
        for root, dirs, files in os.walk(work):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
