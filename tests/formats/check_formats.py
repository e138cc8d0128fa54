#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks vellicor-cli's structured formats with independent readers: Python's json and csv
modules, jq, a CommonMark parser (markdown-it), a headless Chromium and a headless LibreOffice.

    check_formats.py CLI GROUP

GROUP is one of: equivalence, escaping, stopped, chromium, spreadsheet. Exit status 0 passed, 1 failed,
77 skipped (a reader that cannot run here, with the reason on standard output).
"""
import base64
import csv
import fcntl
import html.parser
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time

CLI = sys.argv[1] if len(sys.argv) > 1 else ""
GROUP = sys.argv[2] if len(sys.argv) > 2 else ""
FORMATS = ["json", "html", "markdown", "csv"]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(77)


def run(args, check=True):
    result = subprocess.run([CLI] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC0"))
    if check and result.returncode != 0:
        raise AssertionError("vellicor-cli %s failed: %s" % (args, result.stderr.decode()))
    return result.stdout


def write(path, size=0):
    with open(path, "wb") as f:
        f.write(b"x" * size)


# ---- Trees ------------------------------------------------------------------------------------

def tame_tree(root):
    """Names the classic listing shows unchanged and that can be read back from it."""
    os.makedirs(root)
    layout = {
        "Photos": {"a.jpg": 2500, "b.JPG": 3100, "notes.txt": 12},
        "Projects": {"readme.md": 800, "Alpha": {"main.cpp": 15000}, "Beta": {},
                     "x_files": {"inner.htm": 5}, "page.files": {"p.css": 7}},
        ".hidden": {"secret.txt": 1},
        "Music": {"song.mp3": 4000, "Live": {"x.mp3": 300}},
        "c d.txt": 1, "tasks.txt": 100, "zz.doc": 20, ".dot.txt": 2, "readonly.txt": 3,
    }

    def make(folder, content):
        for name, value in content.items():
            path = os.path.join(folder, name)
            if isinstance(value, dict):
                os.makedirs(path)
                make(path, value)
            else:
                write(path, value)
    make(root, layout)
    os.chmod(os.path.join(root, "readonly.txt"), 0o444)
    os.mkfifo(os.path.join(root, "pipe"))
    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("*.doc\nMusic/\n")
    if shutil.which("git"):
        subprocess.run(["git", "init", "-q", root], check=True)


NASTY = [
    b"<img src=x onerror=alert(1)>.txt",
    b'a,b "c".txt',
    b"back`tick.txt",
    b"``twin",
    b" lead and trail ",
    b"new\nline.txt",
    b"caf\xe9.txt",
    "ünï ✓.txt".encode(),
    b"&amp;.txt",
    b"*star* _under_.md",
    b"[bracket].txt",
    b"quote'single.txt",
]


def nasty_tree(root):
    os.makedirs(root)
    sub = os.path.join(root.encode(), b"<i>folder")
    os.makedirs(sub)
    for name in NASTY:
        write(os.path.join(root.encode(), name), 1)
    write(os.path.join(sub, b"in & out.txt"), 1)


# ---- Readers ----------------------------------------------------------------------------------

def text_entries(data):
    """(kind, name, depth) of a classic listing of a tame tree."""
    text = data.decode("utf-8", "surrogateescape")
    assert "\r" not in text, "the listing on standard output ends its lines with LF"
    lines = text.split("\n")
    assert lines[-1] == "", "the listing ends with LF"
    body = lines[3:-3]
    entries = []
    for line in body:
        rest = line.lstrip(" |-*")
        indent = len(line) - len(rest)
        depth = 0 if indent == 0 else (indent + 1) // 5
        if rest.startswith("["):
            entries.append(("D", rest[1:rest.index("]")], depth))
        else:
            entries.append(("F", rest.split("  ")[0], None))
    return entries


SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "listing",
                           "vellicor-listing.schema.json")
_validator = []


def schema_errors(document):
    """What the JSON Schema of the format finds wrong with a document (python3-jsonschema)."""
    if not _validator:
        import jsonschema
        with open(SCHEMA_PATH) as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        _validator.append(jsonschema.Draft202012Validator(schema))
    return [e.message for e in _validator[0].iter_errors(document)]


def json_entries(data):
    document = json.loads(data.decode("utf-8"))
    errors = schema_errors(document)
    if errors:
        fail("json: not valid under the schema: %s" % errors[:3])
    if list(document)[:2] != ["format", "version"]:
        fail("json: the format and its version do not come first: %s" % list(document)[:3])
    entries = []

    def walk(node, depth):
        name = node["name"]
        if "name_bytes" in node:
            name = base64.b64decode(node["name_bytes"]).decode("utf-8", "surrogateescape")
        entries.append(("D" if node["type"] == "folder" else "F", name, depth))
        for child in node.get("children", []):
            walk(child, depth + 1)
    if document["tree"] is not None:
        walk(document["tree"], 0)
    return document, entries


def jq(data, program):
    result = subprocess.run(["jq", "-r", program], input=data, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        fail("jq %s: %s" % (program, result.stderr.decode()))
    return result.stdout.decode().strip()


class HtmlEntries(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.entries = []
        self.depth = 0
        self.stack = []
        self.name = None
        self.tags = []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        cls = dict(attrs).get("class", "")
        if tag == "details" and cls == "folder":
            self.entries.append(["D", "", self.depth])
            self.depth += 1
        elif tag == "div" and cls == "file":
            self.entries.append(["F", "", self.depth])
        elif tag == "span" and cls == "name":
            self.name = self.entries[-1]
        self.stack.append(tag)

    def handle_endtag(self, tag):
        if tag == "details":
            self.depth -= 1
        if tag == "span":
            self.name = None

    def handle_data(self, data):
        if self.name is not None:
            self.name[1] += data


def html_entries(data):
    parser = HtmlEntries()
    parser.feed(data.decode("utf-8"))
    parser.close()
    return parser, [tuple(e) for e in parser.entries]


def markdown_entries(data):
    from markdown_it import MarkdownIt
    tokens = MarkdownIt("commonmark").parse(data.decode("utf-8"))
    entries = []
    lists = 0
    in_item = False
    for token in tokens:
        if token.type == "bullet_list_open":
            lists += 1
        elif token.type == "bullet_list_close":
            lists -= 1
        elif token.type == "list_item_open":
            in_item = True
        elif token.type == "inline" and in_item and lists > 0:
            in_item = False
            children = [c for c in token.children if c.type != "text" or c.content]
            if len(children) >= 3 and children[0].type == "strong_open" and \
                    children[1].type == "code_inline":
                entries.append(("D", children[1].content, lists - 1))
            elif children and children[0].type == "code_inline":
                entries.append(("F", children[0].content, lists - 1))
            # other items are a folder's info
    return tokens, entries


def csv_entries(data, root):
    assert data.endswith(b"\r\n"), "CSV rows end with CR LF"
    rows = list(csv.reader(io.StringIO(data.decode("utf-8", "surrogateescape"), newline="")))
    header = rows[0]
    entries = []
    for row in rows[1:]:
        if len(row) != len(header):
            fail("CSV row %r does not have the header's %d fields" % (row, len(header)))
        path = row[0]
        name = root if path == "." else path.split("/")[-1]
        depth = 0 if path == "." else path.count("/") + 1
        entries.append(("D" if row[1] == "folder" else "F", name, depth))
    return header, entries


def names(entries):
    return [(kind, name) for kind, name, _ in entries]


# ---- Groups -----------------------------------------------------------------------------------

OPTION_SETS = [
    [],
    ["--size", "--date"],
    ["--folder-info"],
    ["--other-types", "jpg", "--exclude-empty"],
    ["--top-level"],
    ["--top-level", "--folder-info"],
    ["--depth", "2"],
    ["--folders-only"],
    ["--folders-only", "--folder-info", "--size"],
    ["--include-hidden", "--include-system"],
    ["--web-folders"],
    ["--web-folders", "--exclude-empty", "--other-types", "htm;cpp"],
    ["--name", "a*;*.md"],
    ["--name", "notes", "--whole-word", "--case-sensitive"],
    ["--exclude-readonly"],
    ["--sort=size", "--reverse", "--size"],
    ["--sort=extension"],
    ["--exclude", "*.txt;Alpha"],
    ["--gitignore", "--include-hidden"],
    ["--media", "--image", "--exclude-empty", "--mark=none"],
    ["--date=creation", "--sort=time", "--folder-info"],
]


def schema_refuses_what_is_wrong(document):
    """The schema is no formality: each of these changes of a good document is refused."""
    def changed(change):
        copy = json.loads(json.dumps(document))
        change(copy)
        return copy
    tree = document["tree"]
    cases = {
        "no format": lambda d: d.pop("format"),
        "another version": lambda d: d.update(version=2),
        "a truncated offset": lambda d: d.update(made=d["made"][:-6] + "+00:1"),
        "an offset with seconds": lambda d: d.update(made=d["made"][:-6] + "+00:19:32"),
        "a file with children": lambda d: d["tree"]["children"].append(
            {"name": "x", "type": "file", "children": []}),
        "a negative size": lambda d: d["tree"]["children"].append(
            {"name": "x", "type": "file", "size": -1}),
        "folder info in part": lambda d: d["tree"].pop("files"),
        "bytes that are not base64": lambda d: d["tree"].update(name_bytes="%%"),
        "stopped as text": lambda d: d.update(stopped="no"),
    }
    if tree is None or "files" not in tree:
        fail("schema check: the document needs a tree with folder info")
        return
    for label, change in cases.items():
        if not schema_errors(changed(change)):
            fail("schema: %s is accepted" % label)


def equivalence(work):
    root = os.path.join(work, "tree")
    tame_tree(root)
    schema_refuses_what_is_wrong(
        json_entries(run(["--format=json", "--folder-info", "--size", "--date", root]))[0])
    for options in OPTION_SETS:
        label = " ".join(options) or "(no options)"
        text = run(["--mark=brackets"] + [o for o in options if not o.startswith("--mark")] +
                   [root])
        expected = text_entries(text)
        expected_names = names(expected)
        out = {f: run(options + ["--format=" + f, root]) for f in FORMATS}

        document, entries = json_entries(out["json"])
        if names(entries) != expected_names:
            fail("json %s: %s != %s" % (label, names(entries), expected_names))
        if document["stopped"] is not False or document["folder"] != root:
            fail("json %s: header %r" % (label, {k: document[k] for k in ("folder", "stopped")}))
        count = jq(out["json"], "[.tree // empty | recurse(.children[]?) | .name] | length")
        if count != str(len(expected)):
            fail("jq %s: %s entries, the listing has %d" % (label, count, len(expected)))
        fields = json.loads(jq(out["json"],
                               "[.tree // empty | recurse(.children[]?) | keys[]] | unique"))
        if expected and ("size" in fields) != ("--size" in options and
                                               "--folders-only" not in options):
            fail("json %s: size field %s" % (label, fields))
        if expected and ("bytes" in fields) != ("--folder-info" in options):
            fail("json %s: folder info fields %s" % (label, fields))
        if expected and ("time" in fields) != any(o.startswith("--date") for o in options):
            fail("json %s: time field %s" % (label, fields))

        parser, entries = html_entries(out["html"])
        if names(entries) != expected_names:
            fail("html %s: %s != %s" % (label, names(entries), expected_names))
        if entries != [(k, n, d) for k, n, d in json_entries(out["json"])[1]]:
            fail("html %s: the nesting differs from the JSON tree's" % label)

        _, entries = markdown_entries(out["markdown"])
        if names(entries) != expected_names:
            fail("markdown %s: %s != %s" % (label, names(entries), expected_names))
        if [d for _, _, d in entries] != [d for _, _, d in json_entries(out["json"])[1]]:
            fail("markdown %s: the nesting differs from the JSON tree's" % label)

        header, entries = csv_entries(out["csv"], root)
        want_header = ["path", "kind"] + (["size"] if "--size" in options else []) + \
            (["time"] if any(o.startswith("--date") for o in options) else []) + \
            (["folders", "files", "bytes"] if "--folder-info" in options else [])
        if header != want_header:
            fail("csv %s: header %s" % (label, header))
        got = names(entries)
        if "--folder-info" in options:  # a folder's row follows its content
            got, want = sorted(got), sorted(expected_names)
        else:
            want = expected_names
        if got != want:
            fail("csv %s: %s != %s" % (label, got, want))
        if [d for _, _, d in entries if "--folder-info" not in options] != \
                [d for _, _, d in json_entries(out["json"])[1] if "--folder-info" not in options]:
            fail("csv %s: paths differ from the JSON tree's" % label)
        print("ok: %s (%d entries)" % (label, len(expected)))


def shown(name):
    """A name as the page and the Markdown list show it: control bytes as "?", bytes that are
    not UTF-8 as U+FFFD."""
    text = name.decode("utf-8", "replace")
    return "".join("?" if ord(c) < 32 or ord(c) == 127 else c for c in text)


def escaping(work):
    root = os.path.join(work, "nasty")
    nasty_tree(root)
    want = sorted(NASTY + [b"<i>folder", b"in & out.txt"])

    document, entries = json_entries(run(["--format=json", root]))
    got = sorted(n.encode("utf-8", "surrogateescape") for _, n, _ in entries[1:])
    if got != want:
        fail("json names: %r != %r" % (got, want))

    header, entries = csv_entries(run(["--format=csv", "--size", root]), root)
    got = sorted(n.encode("utf-8", "surrogateescape") for _, n, _ in entries[1:])
    if got != want:
        fail("csv names: %r != %r" % (got, want))

    parser, entries = html_entries(run(["--format=html", "--size", "--date", root]))
    got = sorted(n for _, n, _ in entries[1:])
    if got != sorted(shown(n) for n in want):
        fail("html names: %r" % got)
    if set(parser.tags) - {"html", "head", "meta", "title", "style", "body", "header", "h1",
                           "p", "time", "ul", "li", "code", "main", "details", "summary",
                           "span", "div", "footer"}:
        fail("html has elements of a name: %s" % set(parser.tags))

    tokens, entries = markdown_entries(run(["--format=markdown", "--size", root]))
    got = sorted(n for _, n, _ in entries[1:])
    if got != sorted(shown(n) for n in want):
        fail("markdown names: %r != %r" % (got, sorted(shown(n) for n in want)))
    if any(t.type in ("html_inline", "html_block") for t in tokens) or \
            any(c.type in ("html_inline", "em_open", "link_open")
                for t in tokens if t.children for c in t.children):
        fail("markdown: a name became markup")
    print("ok: escaping")


def big_tree(root):
    os.makedirs(root)
    for i in range(40):
        folder = os.path.join(root, "folder-%02d" % i)
        os.makedirs(folder)
        for j in range(150):
            write(os.path.join(folder, "a-rather-long-file-name-to-fill-the-pipe-%03d.txt" % j))


def stopped(work):
    root = os.path.join(work, "big")
    big_tree(root)
    full = len(json_entries(run(["--format=json", root]))[1])
    for fmt in FORMATS:
        process = subprocess.Popen([CLI, "--format=" + fmt, root], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL,
                                   env=dict(os.environ, LC_ALL="C.UTF-8"))
        # The program blocks once the pipe is full: the walk is then in the middle.
        deadline = time.time() + 30
        while time.time() < deadline:
            waiting = fcntl.ioctl(process.stdout.fileno(), termios.FIONREAD, b"\0\0\0\0")
            if int.from_bytes(waiting, sys.byteorder) >= 65536:
                break
            time.sleep(0.02)
        time.sleep(0.2)
        process.send_signal(signal.SIGINT)
        data = process.stdout.read()
        status = process.wait()
        if status != 130:
            fail("%s: exit status %d after SIGINT" % (fmt, status))
        if fmt == "json":
            document, entries = json_entries(data)
            if document["stopped"] is not True or jq(data, ".stopped") != "true":
                fail("json: not marked stopped")
            if not 1 < len(entries) < full:
                fail("json: %d of %d entries after the stop" % (len(entries), full))
        elif fmt == "html":
            parser, entries = html_entries(data)
            if parser.depth != 0 or not data.endswith(b"</html>\n") or \
                    b'<footer class="stopped">' not in data:
                fail("html: not a complete page after the stop")
        elif fmt == "markdown":
            _, entries = markdown_entries(data)
            if not data.endswith(b"**STOPPED by User**\n") or not entries:
                fail("markdown: not complete after the stop")
        else:
            csv_entries(data, root)
            rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline="")))
            if rows[-1][:2] != ["", "stopped"] or any(r[1] == "stopped" for r in rows[:-1]):
                fail("csv: the last row does not mark the stop: %r" % rows[-1])
        print("ok: stopped %s (%d bytes)" % (fmt, len(data)))


def chromium(work):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        skip("Chromium is not installed (Debian package chromium)")
    root = os.path.join(work, "tree")
    tame_tree(root)
    nasty = os.path.join(work, "nasty")
    nasty_tree(nasty)
    cases = [(root, ["--size", "--date", "--folder-info", "--include-hidden"]),
             (root, ["--web-folders", "--exclude-empty", "--other-types", "htm;jpg"]),
             (nasty, ["--size"])]
    for folder, options in cases:
        expected = json_entries(run(options + ["--format=json", folder]))[1]
        page = os.path.join(work, "page.html")
        with open(page, "wb") as f:
            f.write(run(options + ["--format=html", folder]))
        result = subprocess.run(
            [browser, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-dev-shm-usage", "--user-data-dir=" + os.path.join(work, "profile"),
             "--dump-dom", "file://" + page],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        dom = result.stdout.decode("utf-8", "replace")
        if result.returncode != 0 or "<main>" not in dom:
            skip("Chromium cannot run here: %s" % result.stderr.decode()[-400:])
        folders = dom.count('<details class="folder"')
        files = dom.count('<div class="file">')
        want_folders = sum(1 for k, _, _ in expected if k == "D")
        want_files = len(expected) - want_folders
        if (folders, files) != (want_folders, want_files):
            fail("chromium %s: %d folders, %d files in the DOM; the listing has %d, %d" %
                 (options, folders, files, want_folders, want_files))
        if "<img" in dom or "<i>" in dom:
            fail("chromium: a name became an element")
        print("ok: chromium %s: %d folders, %d files" % (options, folders, files))
    opens_fast_and_prints_whole(browser, work, root)


def opens_fast_and_prints_whole(browser, work, root):
    """On screen only the top folder is open, so the rows below its first level take no room;
    printed, every row is there."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from chromium_pipe import Chromium
    page = os.path.join(work, "closed.html")
    with open(page, "wb") as f:
        f.write(run(["--format=html", "--size", root]))
    chromium = Chromium(browser, os.path.join(work, "pipe-profile"))
    try:
        chromium.page("Page.enable")
        chromium.page("Page.navigate", url="file://" + page)
        deadline = time.time() + 60
        while chromium.evaluate("document.readyState") != "complete":
            if time.time() > deadline:
                fail("chromium: the page did not load")
                return
            time.sleep(0.1)
        # [name, depth, shown] of every file row and folder line; a row in a closed section is
        # skipped by the renderer (checkVisibility).
        rows = """JSON.stringify([...document.querySelectorAll('.file, summary')].map(e => {
            let depth = 0;
            for (let p = e.parentElement.closest('details'); p; p = p.parentElement.closest('details'))
                depth++;
            return [e.querySelector('.name').textContent, depth, e.checkVisibility() ? 1 : 0];
        }))"""
        for media in ("screen", "print"):
            chromium.page("Emulation.setEmulatedMedia", media=media)
            shown = json.loads(chromium.evaluate(rows))
            if media == "screen":
                # The top folder's line and its entries (depth 1, 2 for a subfolder's line) show.
                wrong = [r for r in shown if (r[2] > 0) != (r[1] <= 1 or
                                                            (r[1] == 2 and r[0] in
                                                             ("Photos", "Projects", "Music")))]
            else:
                wrong = [r for r in shown if r[2] <= 0]
            if wrong or not shown:
                fail("chromium %s: rows shown wrongly: %s" % (media, wrong[:5]))
            print("ok: chromium %s: %d rows, %d shown" %
                  (media, len(shown), sum(1 for r in shown if r[2] > 0)))
        if chromium.evaluate("document.scripts.length") != 0:
            fail("chromium: the page has a script")
    finally:
        chromium.close()


FORMULA_NAMES = ["=1+1", "+41", "-2", "@SUM(1;2)", '=HYPERLINK("file:x";"y")', "=1,2",
                 "\tTab", "=cmd|' -C calc'!A0", "plain=1", "'quoted"]


def guarded(path):
    """The path as the safe CSV holds it: a leading "'" where a spreadsheet would see a
    formula."""
    return "'" + path if path[:1] in ("=", "+", "-", "@", "\t", "\r") else path


def paragraph_text(element, text):
    """The text of an OpenDocument paragraph, its tabs and runs of blanks included."""
    out = element.text or ""
    for child in element:
        if child.tag == text + "tab":
            out += "\t"
        elif child.tag == text + "s":
            out += " " * int(child.get(text + "c", "1"))
        else:
            out += paragraph_text(child, text)
        out += child.tail or ""
    return out


def spreadsheet(work):
    office = shutil.which("soffice") or shutil.which("libreoffice")
    if not office:
        skip("LibreOffice is not installed (Debian package libreoffice-calc-nogui)")
    import xml.etree.ElementTree as ElementTree
    root = os.path.join(work, "tree")
    os.makedirs(os.path.join(root, "=f"))
    write(os.path.join(root, "=f", "in.txt"))
    for name in FORMULA_NAMES:
        write(os.path.join(root, name))
    table = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
    text = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
    sheets = {}
    for label, options in (("safe", []), ("raw", ["--csv-raw"])):
        source = os.path.join(work, label + ".csv")
        run(options + ["--format=csv", "-o", source, root])
        result = subprocess.run(
            [office, "-env:UserInstallation=file://" + os.path.join(work, "office-profile"),
             "--headless", "--infilter=CSV:44,34,76,1", "--convert-to", "fods", "--outdir",
             os.path.join(work, "converted"), source],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=240)
        converted = os.path.join(work, "converted", label + ".fods")
        if result.returncode != 0 or not os.path.exists(converted):
            fail("LibreOffice did not convert %s: %s" % (label, result.stderr.decode()[-400:]))
            return
        rows = []
        for row in ElementTree.parse(converted).iter(table + "table-row"):
            cells = list(row.iter(table + "table-cell"))
            rows.append((["\n".join(paragraph_text(p, text) for p in cell.iter(text + "p"))
                          for cell in cells],
                         [cell for cell in cells if cell.get(table + "formula") is not None or
                          any(True for _ in cell.iter(text + "a"))]))
        sheets[label] = rows

    paths = ["=f", "=f/in.txt"] + FORMULA_NAMES
    live = [cells for _, cells in sheets["safe"] if cells]
    if live:
        fail("safe CSV: LibreOffice made formulas or links of %d row(s)" % len(live))
    got = sorted(values[0] for values, _ in sheets["safe"][2:] if values)
    if got != sorted(guarded(p) for p in paths):
        fail("safe CSV: the path cells are %r" % got)
    # The same file without the guard does turn names into formulas: the check above can fail.
    if not any(cells for _, cells in sheets["raw"]):
        fail("raw CSV: no formula seen, so the reading of the sheets is broken")
    print("ok: spreadsheet (%d names, no formula in the safe CSV)" % len(paths))


def main():
    if not CLI or GROUP not in ("equivalence", "escaping", "stopped", "chromium", "spreadsheet"):
        print(__doc__)
        return 2
    if GROUP not in ("chromium", "spreadsheet"):
        # The readers are installed with the build's dependencies (scripts/install-deps.sh).
        if not shutil.which("jq"):
            print("FAIL: jq is not installed (Debian package jq)")
            return 1
        try:
            import markdown_it  # noqa: F401
        except ImportError:
            print("FAIL: markdown-it is not installed (Debian package python3-markdown-it)")
            return 1
        try:
            import jsonschema  # noqa: F401
        except ImportError:
            print("FAIL: jsonschema is not installed (Debian package python3-jsonschema)")
            return 1
    with tempfile.TemporaryDirectory(prefix="vellicor-formats-") as work:
        globals()[GROUP](work)
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
