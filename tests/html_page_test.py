#!/usr/bin/env python3
"""MERIDAN.EXE's HTML pages as a browser shows them: real captures of files
registered in the prefix (Japanese text, CP932-only characters, UTF-16
files of both byte orders and a UTF-8 file with its mark, a Latin-1 line,
injection lines, control bytes, a binary file over 64 KiB, a port
registered as a file), written by capture, show and diff with --html and opened in headless
Chromium. Screenshots go to build/html_screens/.
    tests/html_page_test.py BUILD_DIR"""
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser"))
from chromium import Chromium  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
WORK = os.path.join(BUILD, "html_page_test")
SCREENS = os.path.join(BUILD, "html_screens")

JAPANESE_LINES = [
    "[設定]",
    "name=日本語のテキスト",
    "mark=①Ⅲ㈱髙～∥",  # NEC and IBM extensions, and the CP932 forms of ～ and ∥
    "<script>alert(1)</script>",
    "<img src=x onerror=alert(1)>",
    "esc=\x1b[31mred\x1b[0m",
    "amp=&amp; &lt;b&gt;",
    "",
    "tab=\tx",
]
UNICODE_LINES = ["café", "Über naïve", "end"]
# A Latin-1 file under code page 932: 0xE9 and 0x81 are lead bytes without
# a trail byte, each one byte that is no character, the quote after it kept.
LATIN1_BYTES = b'title="Caf\xe9"\r\nend\x81\r\nend\x82\r\n'
LATIN1_LINES = ['title="Caf\\xE9"', "end\\x81", "end\\x82"]
UTF8_LINES = ["a=1", "あ=2"]
BIG_ENDIAN_LINES = ["Über", "<b>x</b>"]
BINARY_SIZE = 70000


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def shown(text):
    """The text output's rule for control bytes."""
    return re.sub(r"[\x00-\x08\x0a-\x1f]", lambda m: "\\x%02X" % ord(m.group()), text)


def meridan(*args, expect=(0,)):
    run = subprocess.run([os.path.join(ROOT, "scripts", "wine-run"), os.path.join(BUILD, "bin", "MERIDAN.EXE")] + list(args),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=300)
    if run.returncode not in expect:
        raise AssertionError("MERIDAN %s: exit %d: %s" % (" ".join(args), run.returncode, run.stderr.decode(errors="replace")))
    return run


def write(name, data):
    with open(os.path.join(WORK, "files", name), "wb") as out:
        out.write(data)


def crlf(lines, encoding):
    return "".join(line + "\r\n" for line in lines).encode(encoding)


@unittest.skipUnless(os.environ.get("VESKARO_LC_ALL", "ja_JP.UTF-8").startswith("ja_JP"),
                     "the pages' Japanese lines are checked under code page 932")
class Pages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(os.path.join(WORK, "files"))
        os.makedirs(SCREENS, exist_ok=True)
        files = windows_path(os.path.join(WORK, "files"))
        cls.patterns = [(files + "\\*.ini", "ALL"), (files + "\\*.txt", "ALL UNICODE"), (files + "\\*.dat", "BIN ALL"),
                        (files + "\\COM1", "ALL")]
        write("jp.ini", crlf(JAPANESE_LINES, "cp932"))
        write("設定.ini".encode("utf-8").decode("utf-8"), crlf(["key=value"], "cp932"))
        write("accents.txt", b"\xff\xfe" + "\r\n".join(UNICODE_LINES).encode("utf-16-le"))
        write("utf8mark.txt", b"\xef\xbb\xbf" + crlf(UTF8_LINES, "utf-8"))
        write("bigend.txt", b"\xfe\xff" + crlf(BIG_ENDIAN_LINES, "utf-16-be"))
        write("latin1.ini", LATIN1_BYTES)
        # A hijacked shell line: the pages open with its finding.
        write("system.ini", crlf(["[boot]", "shell=Explorer.exe vendor.exe"], "cp932"))
        blob = bytearray((i * 7) & 0xFF for i in range(BINARY_SIZE))
        write("blob.dat", bytes(blob))
        try:
            for pattern, flags in cls.patterns:
                meridan("register", pattern, flags)
            cls.capture_page = os.path.join(WORK, "capture.html")
            old = windows_path(os.path.join(WORK, "old.arc"))
            cls.capture_out = meridan("capture", "--archive", old, "--html", windows_path(cls.capture_page)).stdout
            cls.stored = json.loads(meridan("show", old, "--json").stdout)
            cls.fresh = json.loads(meridan("capture", "--json").stdout)
            cls.show_page = os.path.join(WORK, "show.html")
            meridan("show", old, "--html", windows_path(cls.show_page))

            changed = list(JAPANESE_LINES)
            changed[1] = "name=変更後の値"
            changed.append("added=追加の行")
            write("jp.ini", crlf(changed, "cp932"))
            blob[100:104] = b"\0\0\0\0"
            write("blob.dat", bytes(blob))
            write("new.ini", crlf(["fresh=1"], "cp932"))
            new = windows_path(os.path.join(WORK, "new.arc"))
            meridan("capture", "--archive", new)
            cls.diff_page = os.path.join(WORK, "diff.html")
            cls.diff_out = meridan("diff", old, new, "--html", windows_path(cls.diff_page), expect=(1,)).stdout
            cls.diff = json.loads(meridan("diff", old, new, "--json", expect=(1,)).stdout)
        finally:
            for pattern, _ in cls.patterns:
                meridan("unregister", pattern, expect=(0, 1))
        cls.browser = Chromium()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def open(self, path):
        seconds = self.browser.open("file://" + path)
        print("%s: load event after %.3f s" % (os.path.basename(path), seconds))
        return self.browser

    def assert_nothing_left_the_page(self, browser, path):
        browser.drain()
        self.assertEqual(browser.requests(), ["file://" + path])
        self.assertEqual(browser.messages(), [])
        # Only the page's own script; nothing made from a captured line.
        self.assertEqual(browser.evaluate("document.scripts.length"), 1)
        self.assertEqual(browser.evaluate("document.querySelectorAll('img,iframe,object,embed,link,base,form').length"), 0)
        self.assertFalse(browser.evaluate(
            "[...document.querySelectorAll('*')].some(e => [...e.attributes].some(a => a.name.startsWith('on')))"))

    def record_names(self):
        return [r["folder"] + "\\" + r["name"] for r in self.stored["records"]]

    def section_lines(self, browser, name):
        return browser.evaluate("""(() => {
            const section = [...document.querySelectorAll('details.record')]
                .find(d => d.querySelector('summary .name').textContent.endsWith(%s));
            const text = section.querySelector('pre.t').textContent;
            return text.split('\\n').slice(0, -1);
        })()""" % json.dumps("\\" + name))

    def check_capture_page(self, path, document):
        browser = self.open(path)
        names = self.record_names()
        self.assertEqual(browser.evaluate("document.querySelectorAll('details.record').length"), len(names))
        self.assertEqual(browser.evaluate("[...document.querySelectorAll('#toc tbody a')].map(a => a.textContent)"), names)
        self.assertEqual(browser.evaluate("[...document.querySelectorAll('.record summary .name')].map(e => e.textContent)"), names)
        self.assertIn(os.path.join(WORK, "files").replace("/", "\\") + "\\設定.ini", "\n".join(names))
        # The browser's own text of the lines.
        self.assertEqual(self.section_lines(browser, "jp.ini"), [shown(line) for line in JAPANESE_LINES])
        self.assertEqual(self.section_lines(browser, "accents.txt"), UNICODE_LINES)
        self.assertEqual(self.section_lines(browser, "設定.ini"), ["key=value"])
        # Every Unicode encoding's lines, and a byte that is no character
        # taking nothing with it, as the JSON gives them.
        for name, lines in [("utf8mark.txt", UTF8_LINES), ("bigend.txt", BIG_ENDIAN_LINES), ("latin1.ini", LATIN1_LINES)]:
            self.assertEqual(self.section_lines(browser, name), lines)
            self.assertEqual([r["lines"] for r in document["records"] if r["name"] == name], [lines])
            self.assertEqual(browser.evaluate("""[...document.querySelectorAll('#toc tbody tr')]
                .find(r => r.cells[0].textContent.endsWith(%s)).cells[4].textContent""" % json.dumps("\\" + name)),
                str(len(lines)))
        # Numbers beside the lines, and level with them once opened.
        self.assertEqual(browser.evaluate("""(() => {
            const d = [...document.querySelectorAll('details.record')].find(d => d.textContent.includes('jp.ini'));
            d.open = true;
            const n = d.querySelector('pre.n'), t = d.querySelector('pre.t');
            return [n.textContent, n.offsetHeight === t.offsetHeight];
        })()"""), ["".join("%d\n" % i for i in range(1, len(JAPANESE_LINES) + 1)), True])
        binary = browser.evaluate("""(() => {
            const d = [...document.querySelectorAll('details.record')].find(d => d.textContent.includes('blob.dat'));
            return [d.querySelector('pre.dump').textContent.split('\\n').length, d.querySelector('p.note').textContent];
        })()""")
        self.assertEqual(binary, [65536 // 16 + 3, "%d more bytes" % (BINARY_SIZE - 65536)])
        # A fresh capture's error line; a stored one keeps none, and says so.
        reason = [r["error"] for r in document["records"] if r["name"] == "COM1"][0]
        reason = reason or "このファイルは取得できませんでした。"  # the string table's text for it
        self.assertEqual(browser.evaluate("""[...document.querySelectorAll('details.record')]
            .find(d => d.textContent.includes("COM1")).querySelector('.reason').textContent"""), reason)
        # The filter (the page's script, allowed by its hash) hides other names.
        visible = browser.evaluate("""(() => {
            const box = document.getElementById('filter');
            box.value = 'JP.';
            box.dispatchEvent(new Event('input'));
            const rows = [...document.querySelectorAll('#toc tbody tr')].filter(r => !r.hidden).length;
            const sections = [...document.querySelectorAll('details.record')].filter(d => !d.hidden).length;
            box.value = '';
            box.dispatchEvent(new Event('input'));
            return [box.hidden, rows, sections];
        })()""")
        self.assertEqual(visible, [False, 1, 1])
        self.assert_nothing_left_the_page(browser, path)
        return browser

    def test_capture_page(self):
        self.assertEqual(self.capture_out, b"")  # --html alone writes only the page
        browser = self.check_capture_page(self.capture_page, self.fresh)
        facts = browser.evaluate("[...document.querySelectorAll('header .facts th')].map(th => th.textContent)")
        self.assertEqual(facts, ["Module", "Windows", "Computer", "Captured"])
        self.assertRegex(browser.evaluate("document.querySelector('header .facts').textContent"),
                         r"VESKARO\.DLL version \d+\.\d+.*\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d")
        browser.screenshot(os.path.join(SCREENS, "capture.png"))

    def test_stored_page(self):
        browser = self.check_capture_page(self.show_page, self.stored)
        self.assertIn("keeps no module version", browser.evaluate("document.querySelector('header').textContent"))
        browser.screenshot(os.path.join(SCREENS, "show.png"))

    def test_findings_link_to_their_lines(self):
        for path in (self.capture_page, self.show_page):
            browser = self.open(path)
            links = browser.evaluate("""[...document.querySelectorAll('#findings a')].map(a => [a.textContent,
                decodeURIComponent(a.hash.slice(1)), !!document.getElementById(decodeURIComponent(a.hash.slice(1)))])""")
            self.assertTrue(links)
            self.assertEqual([link for link in links if not link[2]], [])  # every link leads to an element
            shell = [link[1] for link in links if link[0].endswith("\\files\\system.ini")]
            self.assertEqual(len(shell), 1, links)
            # Opened at that line, the record's closed section opens on it
            # (from another page: a fragment alone would not load it again).
            self.browser.open("about:blank")
            self.browser.open("file://" + path + "#" + shell[0])
            self.assertEqual(browser.evaluate("""(() => {
                const line = document.getElementById(%s);
                return [line.textContent, line.closest('details').open,
                        document.querySelectorAll('details.record[open]').length];
            })()""" % json.dumps(shell[0])), ["shell=Explorer.exe vendor.exe", True, 1])

    def test_page_reads_without_script(self):
        browser = self.browser
        browser.call("Emulation.setScriptExecutionDisabled", value=True)
        try:
            self.open(self.show_page)
        finally:
            browser.call("Emulation.setScriptExecutionDisabled", value=False)
        # Read through the protocol's DOM, as the page's own scripts are off.
        root = browser.call("DOM.getDocument", depth=-1)["root"]
        html = browser.call("DOM.getOuterHTML", nodeId=root["nodeId"])["outerHTML"]
        self.assertEqual(html.count('<details class="record"'), len(self.record_names()))
        self.assertIn('<input id="filter" type="search" placeholder="filter by name" aria-label="filter by name" hidden="">', html)
        self.assertIn("mark=①Ⅲ㈱髙～∥", html)
        # The diff page's hunks and their bands need no script either.
        browser.call("Emulation.setScriptExecutionDisabled", value=True)
        try:
            self.open(self.diff_page)
            root = browser.call("DOM.getDocument", depth=-1)["root"]
            html = browser.call("DOM.getOuterHTML", nodeId=root["nodeId"])["outerHTML"]
        finally:
            browser.call("Emulation.setScriptExecutionDisabled", value=False)
        self.assertEqual(html.count('<div class="hunks'), sum(1 for r in self.diff["records"] if r["hunks"]))
        self.assertIn("\n+name=変更後の値\n", html)
        self.assertIn('data-b="linear-gradient(var(--h) 0 1lh,', html)

    def assert_hunks_as_json(self, browser, records):
        """Per record, the page's old and new numbers and each diff line
        (hunk headers too) with its band are those of diff --json, and the
        columns of every row are level, a line height to a line."""
        hunks = browser.evaluate("""[...document.querySelectorAll('details.record')].map(d => {
            const block = d.querySelector('div.hunks');
            if (!block) return null;
            const rows = [...block.children];
            const lines = (row, c) => row.querySelector('pre.' + c).textContent.split('\\n').slice(0, -1);
            const column = c => rows.flatMap(row => lines(row, c));
            // A line's band: the row's gradient as the browser resolved it,
            // at the middle of the line.
            const bands = rows.flatMap(row => {
                const text = row.querySelector('pre.t'), style = getComputedStyle(text);
                const height = parseFloat(style.lineHeight);
                const stops = [...style.backgroundImage.matchAll(/(rgba?\\([^)]*\\)) (-?[\\d.]+)px/g)]
                    .map(m => [m[1], parseFloat(m[2])]);
                return lines(row, 't').map((_, i) => {
                    const stop = stops.find(s => s[1] > (i + 0.5) * height);
                    return stop ? stop[0] : stops[stops.length - 1][0];
                });
            });
            const texts = column('t');
            // A row off screen is as high as its lines (the style sheet's
            // size of it); one on screen has its columns level as well.
            const level = rows.every(row => {
                const [o, w, t] = ['o', 'w', 't'].map(c => row.querySelector('pre.' + c));
                const high = lines(row, 't').length * parseFloat(getComputedStyle(t).lineHeight);
                if (!t.checkVisibility({contentVisibilityAuto: true})) return row.offsetHeight === high;
                return o.offsetHeight === high && w.offsetHeight === high && t.offsetHeight === high;
            });
            return [column('o'), column('w'), texts.map((text, i) => [bands[i], text]), level];
        })""")
        colours = {"-": "rgb(255, 235, 233)", "+": "rgb(230, 255, 236)", " ": "rgba(0, 0, 0, 0)"}
        self.assertEqual(len(hunks), len(records))
        for record, page in zip(records, hunks):
            olds, news, texts = [], [], []
            for hunk in record["hunks"]:
                olds.append("")
                news.append("")
                # As diff -u writes a range: a count of 1 is left out.
                span = lambda start, count: "%d" % start if count == 1 else "%d,%d" % (start, count)
                texts.append(["rgb(221, 244, 255)", "@@ -%s +%s @@" % (
                    span(hunk["old_start"], hunk["old_count"]), span(hunk["new_start"], hunk["new_count"]))])
                old = hunk["old_start"] if hunk["old_count"] else hunk["old_start"] + 1
                new = hunk["new_start"] if hunk["new_count"] else hunk["new_start"] + 1
                for line in hunk["lines"]:
                    olds.append(str(old) if line["op"] != "+" else "")
                    news.append(str(new) if line["op"] != "-" else "")
                    texts.append([colours[line["op"]], line["op"] + shown(line["text"])])
                    old += line["op"] != "+"
                    new += line["op"] != "-"
            expected = [olds, news, texts, True] if record["hunks"] else None
            if page != expected:  # the first line that differs, not a diff of 100,000 lines
                self.assertIsNotNone(page, record["name"])
                for name, got, want in zip(("old numbers", "new numbers", "lines", "level"), page, expected):
                    if got != want and isinstance(want, list):
                        at = next((i for i, (g, w) in enumerate(zip(got, want)) if g != w), min(len(got), len(want)))
                        self.fail("%s: %s from line %d: %r, not %r (%d lines, not %d)" % (
                            record["name"], name, at, got[at:at + 3], want[at:at + 3], len(got), len(want)))
                    self.assertEqual(got, want, "%s: %s" % (record["name"], name))

    def test_diff_page(self):
        self.assertEqual(self.diff_out, b"")
        browser = self.open(self.diff_page)
        records = self.diff["records"]
        names = [r["folder"] + "\\" + r["name"] for r in records]
        self.assertEqual(browser.evaluate("[...document.querySelectorAll('.record summary .name')].map(e => e.textContent)"), names)
        self.assertEqual(browser.evaluate("[...document.querySelectorAll('#toc tbody a')].map(a => a.textContent)"), names)
        self.assertEqual(browser.evaluate("[...document.querySelectorAll('#toc tbody a')].map(a => a.hash)"),
                         ["#d%d" % i for i in range(len(records))])
        self.assertIn("%d records unchanged" % self.diff["unchanged"], browser.evaluate("document.getElementById('counts').textContent"))
        self.assert_hunks_as_json(browser, records)
        self.assertTrue(any(r["name"] == "jp.ini" and r["hunks"] for r in records))
        dumps = browser.evaluate("""(() => {
            const d = [...document.querySelectorAll('details.record')].find(d => d.textContent.includes('blob.dat'));
            return [d.querySelector('.range p').textContent, d.querySelectorAll('pre.dump').length];
        })()""")
        self.assertEqual(dumps, ["at 0x00000064: 4 \u2192 4 bytes", 2])
        self.assert_nothing_left_the_page(browser, self.diff_page)
        browser.screenshot(os.path.join(SCREENS, "diff.png"))

    def test_diff_page_of_100000_changed_lines(self):
        """A diff of 100,000 changed lines: 10,000 hunks, headers at every
        place in a row, and a hunk of 4,000 lines over ten rows; the page
        holds to diff --json line by line."""
        folder = os.path.join(WORK, "big")
        os.makedirs(folder, exist_ok=True)
        many = ["key%d=%s" % (i, "v" * (i % 37)) for i in range(200000)]
        whole = ["line%d" % i for i in range(2000)]
        pattern = windows_path(folder) + "\\*.cfg"
        old, new = windows_path(os.path.join(WORK, "big_old.arc")), windows_path(os.path.join(WORK, "big_new.arc"))
        meridan("register", pattern, "ALL")
        try:
            for stored, changed in ((old, False), (new, True)):
                mark = (lambda line: line + " (changed)") if changed else (lambda line: line)
                with open(os.path.join(folder, "many.cfg"), "wb") as out:
                    out.write(crlf([mark(line) if i % 20 < 10 else line for i, line in enumerate(many)], "ascii"))
                with open(os.path.join(folder, "whole.cfg"), "wb") as out:
                    out.write(crlf([mark(line) for line in whole], "ascii"))
                meridan("capture", "--archive", stored)
        finally:
            meridan("unregister", pattern, expect=(0, 1))
        page = os.path.join(WORK, "big_diff.html")
        meridan("diff", old, new, "--html", windows_path(page), expect=(1,))
        records = json.loads(meridan("diff", old, new, "--json", expect=(1,)).stdout)["records"]
        changed = {r["name"]: sum(line["op"] == "+" for hunk in r["hunks"] for line in hunk["lines"]) for r in records}
        self.assertEqual((changed["many.cfg"], changed["whole.cfg"]), (100000, 2000))
        browser = self.open(page)
        self.assert_hunks_as_json(browser, records)
        # Rows off screen are left unrendered; scrolled to, each is shown
        # with its columns level (every 25th row, and the last of each record).
        skipped = browser.evaluate("""[...document.querySelectorAll('div.hunks > div')]
            .filter(row => !row.querySelector('pre.t').checkVisibility({contentVisibilityAuto: true})).length""")
        self.assertGreater(skipped, 600)
        self.assertEqual(browser.evaluate("""(async () => {
            const rows = [...document.querySelectorAll('div.hunks > div')]
                .filter((row, i, all) => i % 25 === 0 || row === row.parentNode.lastElementChild);
            const notShown = [];
            for (const row of rows) {
                row.scrollIntoView();
                await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
                const [o, w, t] = ['o', 'w', 't'].map(c => row.querySelector('pre.' + c));
                const high = (t.textContent.split('\\n').length - 1) * parseFloat(getComputedStyle(t).lineHeight);
                if (!t.checkVisibility({contentVisibilityAuto: true}) || o.offsetHeight !== high ||
                    w.offsetHeight !== high || t.offsetHeight !== high)
                    notShown.push([[...row.parentNode.children].indexOf(row), o.offsetHeight, t.offsetHeight, high]);
            }
            return notShown;
        })()"""), [])
        self.assert_nothing_left_the_page(browser, page)


if __name__ == "__main__":
    unittest.main(verbosity=2)
