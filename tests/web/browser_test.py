#!/usr/bin/env python3
"""The page in headless Chromium, held against the native programs.

    browser_test.py PAGE_DIR NATIVE_BUILD SOURCE_DIR OUT_DIR

PAGE_DIR holds the built page (index.html); NATIVE_BUILD the native build
folder with korvid and korvid-matrix; OUT_DIR receives the log and the
screenshots. Checked:
- the identification view, for each group: 300 seeded isolates entered
  (some by keys on the test controls, the others in the results field),
  every figure shown equal, byte for byte, to what korvid-matrix identify
  writes for the same rows;
- a loaded matrix: names with markup in them shown as text; a bad matrix
  file refused with the tool's own messages;
- the console view: the README's session keys, the screen at the report's
  pause and at the end against korvid's stream transcript; a session with
  hardcopy, the download against korvid's printer file;
- screenshots of both views at a laptop's and at a phone's width, not blank;
- no request beyond the page's own files.
"""

import base64
import csv
import io
import json
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, ProtocolError  # noqa: E402

PAGE_FILES = ["index.html", "page.css", "page.js", "korvid-engine.js", "korvid-console.js"]
ISOLATES_PER_GROUP = 300
LAPTOP = (1280, 800)
PHONE = (390, 844)
DATE_AND_TIME = re.compile(r"\d\d-\d\d-\d{4} +\d\d:\d\d:\d\d")

failures = []
log_lines = []


def log(text):
    log_lines.append(text)
    print(text, flush=True)


def fail(text):
    failures.append(text)
    log("FAIL: " + text)


def spreadsheet_text(cell):
    """A cell as the tool reads it back: the apostrophe it put before text
    that a spreadsheet would take for a formula, taken off."""
    def needs_apostrophe(text):
        rest = text.lstrip("'")
        if not rest or rest[0] not in "=+-@\t\r":
            return False
        return not re.fullmatch(r"[+-]?\d+(\.\d+)?", rest)
    if cell.startswith("'") and needs_apostrophe(cell[1:]):
        return cell[1:]
    return cell


def run(arguments, stdin=b"", cwd=None, env=None):
    return subprocess.run(arguments, input=stdin, cwd=cwd, env=env, capture_output=True,
                          timeout=120)


class Native:
    def __init__(self, build, source):
        self.korvid = os.path.join(build, "korvid")
        self.matrix = os.path.join(build, "korvid-matrix")
        for program in (self.korvid, self.matrix):
            if not os.access(program, os.X_OK):
                raise SystemExit(
                    f"FAIL: {program} is missing: the browser test compares the page with the "
                    f"native programs; build them first (cmake -S . -B build && cmake --build "
                    f"build) or configure the web build with -DKORVID_NATIVE_BUILD=DIR")
        self.data = os.path.join(source, "data")

    def export(self, group, directory=None):
        answer = run([self.matrix, "export", str(group), directory or self.data])
        assert answer.returncode == 0, answer.stderr
        return list(csv.reader(io.StringIO(answer.stdout.decode())))

    def identify(self, group, rows):
        text = "".join(f"{designation},{results}\r\n" for designation, results in rows)
        answer = run([self.matrix, "identify", str(group), self.data], text.encode())
        records = [[spreadsheet_text(c) for c in r]
                   for r in csv.reader(io.StringIO(answer.stdout.decode()))]
        return records[1:], answer.stderr.decode()


# --- PNG pictures --------------------------------------------------------------

def png_pixels(path):
    """The rows of an 8-bit RGB or RGBA PNG, as bytes per row."""
    with open(path, "rb") as picture:
        data = picture.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, chunks = 8, {}
    idat = b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        position += 12 + length
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    assert depth == 8 and colour in (2, 6), "not 8-bit RGB(A)"
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                nearest = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[x] = (line[x] + nearest) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, step, rows


def check_picture(path, what):
    """A screenshot that shows something: more than a few colours, and at
    least 2 % of its pixels unlike the most common one."""
    width, height, step, rows = png_pixels(path)
    counts = {}
    for row in rows[::4]:
        for x in range(0, width * step, step * 4):
            pixel = row[x:x + 3]
            counts[pixel] = counts.get(pixel, 0) + 1
    total = sum(counts.values())
    background = max(counts.values())
    if len(counts) < 8 or (total - background) < total // 50:
        fail(f"{what}: the screenshot {os.path.basename(path)} is blank")
    else:
        log(f"ok: {what}: {os.path.basename(path)} {width}x{height}, {len(counts)} colours")


# --- The page ----------------------------------------------------------------------

READ_OUTCOME = """(() => {
  const texts = (selector) => [...document.querySelectorAll(selector)].map((e) => e.textContent);
  return JSON.stringify({
    rows: [...document.querySelectorAll('#candidates tbody tr')]
      .map((tr) => [...tr.cells].map((td) => td.textContent)),
    verdict: document.getElementById('verdict').textContent,
    conflicts: texts('#conflicts li').join('; '),
    next: texts('#next-tests li').join('; '),
    messages: document.getElementById('tool-messages').textContent,
    results: document.getElementById('results').value,
  });
})()"""


def outcome(browser):
    return json.loads(browser.evaluate(READ_OUTCOME))


def choose_group(browser, value):
    browser.evaluate(f"""(() => {{ const g = document.getElementById('group');
      g.value = {json.dumps(value)}; g.dispatchEvent(new Event('change')); }})()""")


def type_results(browser, results):
    browser.evaluate("(() => { const f = document.getElementById('results'); f.focus(); f.select(); })()")
    browser.call("Input.insertText", {"text": results})


def key_results(browser, results):
    """The results pressed as keys in the test controls, from the first."""
    browser.evaluate("document.querySelector('input[name=\"test-0\"]:checked').focus()")
    for code in results:
        browser.key(code, text=code)


def expected_outcome(rows, messages):
    ranked = [r for r in rows if r[1] != ""]
    first = rows[0] if rows else [""] * 11
    return {
        "rows": [[r[1], r[2], r[3], r[4], r[6], r[7], r[8]] for r in ranked],
        "verdict": first[9],
        "conflicts": first[5],
        "next": first[10],
        "messages": messages,
    }


def seeded_isolates(group, matrix):
    """Results near a species' pattern (two in three) or at random; and first
    the edges: no test done, every test positive, every test negative."""
    rng = random.Random(2900 + group)
    tests = len(matrix[0]) - 1
    # export writes ? for a value the group's evidence says is not known,
    # which the program scores as 50
    percents = [[50 if p == "?" else int(p) for p in row[1:]] for row in matrix[1:]]
    isolates = ["0" * tests, "+" * tests, "-" * tests]
    while len(isolates) < ISOLATES_PER_GROUP:
        if len(isolates) % 3 == 2:
            isolates.append("".join(rng.choice("+-0") for _ in range(tests)))
            continue
        species = rng.choice(percents)
        isolates.append("".join(
            "0" if rng.random() < 0.25 else ("+" if rng.random() * 100 < p else "-")
            for p in species))
    return isolates


def check_identification(browser, native):
    for group in (1, 2, 3, 4):
        matrix = native.export(group)
        isolates = seeded_isolates(group, matrix)
        designations = [f"G{group}-{i + 1}" for i in range(len(isolates))]
        rows, errors = native.identify(group, list(zip(designations, isolates)))
        by_designation = {}
        for row in rows:
            by_designation.setdefault(row[0], []).append(row)
        # A skipped row's message, as the page shows it (its line is line 1).
        skipped = {}
        for line in errors.splitlines():
            found = re.match(r"korvid-matrix: line (\d+): (.*)", line)
            if found:
                skipped[int(found.group(1))] = f"korvid-matrix: line 1: {found.group(2)}\n"
        choose_group(browser, str(group))
        differences = 0
        for index, (designation, results) in enumerate(zip(designations, isolates)):
            if index < 5:
                key_results(browser, results)
            else:
                type_results(browser, results)
            shown = outcome(browser)
            if shown["results"] != results:
                fail(f"group {group} isolate {index + 1}: the results field shows "
                     f"{shown['results']!r} for {results!r}")
            del shown["results"]
            expected = expected_outcome(by_designation.get(designation, []),
                                        skipped.get(index + 1, ""))
            if shown != expected:
                differences += 1
                if differences <= 3:
                    fail(f"group {group} isolate {index + 1} {results}: the page shows\n"
                         f"  {shown}\nkorvid-matrix identify writes\n  {expected}")
        if differences:
            fail(f"group {group}: {differences} of {len(isolates)} isolates differ")
        else:
            candidates = sum(len(v) for v in by_designation.values())
            log(f"ok: group {group}: {len(isolates)} isolates, {candidates} candidate rows "
                f"as korvid-matrix identify writes them")


MARKUP_SPECIES = "<img src=x onerror=alert(1)>"
MARKUP_TEST = "<b>Mucoid</b> & co"


def load_matrix_file(browser, path):
    document = browser.call("DOM.getDocument")
    node = browser.call("DOM.querySelector",
                        {"nodeId": document["root"]["nodeId"], "selector": "#matrix-file"})
    browser.evaluate("delete document.body.dataset.matrix")
    browser.call("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": [path]})
    browser.wait_for("document.body.dataset.matrix !== undefined",
                     what="the page to read the matrix file")
    return browser.evaluate("document.getElementById('matrix-messages').textContent")


def native_matrix_identify(native, scratch, name, rows=""):
    """identify --matrix on a file of the scratch folder, named as given."""
    answer = run([native.matrix, "identify", "--matrix", name], rows.encode(), cwd=scratch)
    records = [[spreadsheet_text(c) for c in r]
               for r in csv.reader(io.StringIO(answer.stdout.decode()))]
    return answer.returncode, records[1:], answer.stderr.decode()


def check_loaded_matrix(browser, native, scratch):
    # Of no group's size (11 species by 12 tests), one value not known, names
    # with markup.
    matrix = native.export(4)[:-1]
    matrix[1][0] = MARKUP_SPECIES
    matrix[0][5] = MARKUP_TEST
    matrix[2][7] = "?"
    good = os.path.join(scratch, "markup.csv")
    with open(good, "w", newline="") as out:
        csv.writer(out).writerows(matrix)
    messages = load_matrix_file(browser, good)
    status, _, expected = native_matrix_identify(native, scratch, "markup.csv")
    if status != 0 or messages != expected:
        fail(f"loaded matrix: the page says {messages!r}, the tool ({status}) {expected!r}")
    if browser.evaluate("document.getElementById('group').value") != "loaded":
        fail("loaded matrix: not chosen after it was read")
        return
    # Species 1 first: positive where it is most often positive; then a few
    # more, against identify --matrix.
    pattern = "".join("+" if p != "?" and int(p) >= 50 else "-" for p in matrix[1][1:])
    isolates = [pattern, "+-0+-0+-0+-0", "0" * 12, "-" * 12]
    _, rows, _ = native_matrix_identify(
        native, scratch, "markup.csv", "".join(f"L{i},{r}\n" for i, r in enumerate(isolates)))
    for index, results in reversed(list(enumerate(isolates))):
        type_results(browser, results)
        shown = outcome(browser)
        del shown["results"]
        expected_shown = expected_outcome([r for r in rows if r[0] == f"L{index}"], "")
        if shown != expected_shown:
            fail(f"loaded matrix, isolate {results}: the page shows\n  {shown}\n"
                 f"identify --matrix writes\n  {expected_shown}")
    names = [row[2] for row in shown["rows"]]
    if MARKUP_SPECIES not in names:
        fail(f"loaded matrix: the species {MARKUP_SPECIES!r} is not shown as text: {names}")
    browser.evaluate("document.querySelector('#candidates td.species button').click()")
    title = browser.evaluate("document.getElementById('percentages-title').textContent")
    percentages = browser.evaluate(
        "[...document.querySelectorAll('#percentages td.figure')].map((e) => e.textContent)")
    test_names = browser.evaluate(
        "[...document.querySelectorAll('#test-list .test-name')].map((e) => e.textContent)")
    markup = browser.evaluate(
        "document.querySelectorAll('img, b, #test-list script, #candidates script').length")
    if markup != 0 or MARKUP_SPECIES not in title or ("5" + MARKUP_TEST) not in test_names:
        fail(f"loaded matrix: names taken as markup: {markup} elements, title {title!r}, "
             f"tests {test_names[:6]}")
    elif percentages != matrix[1][1:]:
        fail(f"loaded matrix: species 1's percentages {percentages}, the file's {matrix[1][1:]}")
    else:
        log("ok: loaded matrix of 11 x 12: identified as identify --matrix does; names with "
            "markup shown as their characters")

    bad = os.path.join(scratch, "edited.csv")
    matrix[4][3] = "9.5"
    with open(bad, "w", newline="") as out:
        csv.writer(out).writerows(matrix)
    messages = load_matrix_file(browser, bad)
    status, _, expected = native_matrix_identify(native, scratch, "edited.csv")
    if status == 0 or messages != expected:
        fail(f"bad matrix: the page says {messages!r}, the tool ({status}) {expected!r}")
    else:
        log("ok: bad matrix: refused with the tool's messages: " + expected.splitlines()[-1])
    choose_group(browser, "2")


# --- The console view ---------------------------------------------------------

def screen_lines(browser):
    text = browser.evaluate("document.getElementById('screen').textContent")
    lines = [line.rstrip() for line in text.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def press_console_key(browser, byte):
    if byte in (10, 13):
        browser.key("Enter", text="\r", key_code=13)
    elif byte < 32:
        letter = chr(byte + 64)
        browser.key(letter.lower(), code="Key" + letter, key_code=ord(letter), modifiers=2)
    else:
        browser.key(chr(byte), text=chr(byte))


def console_state(browser):
    return browser.evaluate("document.getElementById('screen').dataset.state || ''")


def run_console(browser, keys, pause_text=None):
    """Feeds the keys one at a time, each when the dialogue waits for one.
    Returns the screen at the last wait that shows pause_text, and at the
    end."""
    at_pause = None
    for byte in keys:
        browser.wait_for("['waiting', 'ended'].includes(document.getElementById('screen')"
                         ".dataset.state)", what="the console to wait for a key")
        if console_state(browser) == "ended":
            break  # keys past the end, as korvid leaves them unread
        lines = screen_lines(browser)
        if pause_text and lines and lines[-1].startswith(pause_text):
            at_pause = lines
        press_console_key(browser, byte)
    browser.wait_for("document.getElementById('screen').dataset.state === 'ended'",
                     what="the console's run to end")
    return at_pause, screen_lines(browser)


def tail_matches(screen, transcript, what):
    """The screen's rows are the last rows of the transcript (dates and times
    aside: the runs are not at the same second)."""
    mask = lambda lines: [DATE_AND_TIME.sub("MM-DD-YYYY HH:MM:SS", l) for l in lines]
    want = mask(transcript[-len(screen):]) if screen else []
    if not screen or mask(screen) != want:
        fail(f"console: {what}: the screen\n" + "\n".join(screen) +
             "\ndiffers from the end of korvid's transcript\n" + "\n".join(want))
    else:
        log(f"ok: console: {what}: {len(screen)} rows as korvid's transcript")


def check_console(browser, native, source, scratch):
    data = os.path.join(scratch, "console-data")
    shutil.copytree(native.data, data)
    with open(os.path.join(source, "docs", "session.keys"), "rb") as keys_file:
        keys = keys_file.read()
    transcript = run([native.korvid], keys, cwd=data).stdout.decode().split("\n")
    browser.evaluate("document.getElementById('show-console').click()")
    pause, end = run_console(browser, keys, "Hit any key to continue")
    upto_pause = max(i for i, line in enumerate(transcript)
                     if line.startswith("Hit any key to continue"))
    if pause is None:
        fail("console: the report's pause never showed")
    else:
        tail_matches(pause, [l.rstrip() for l in transcript[:upto_pause + 1]], "at the report's pause")
    transcript = [l.rstrip() for l in transcript]
    while transcript and not transcript[-1]:
        transcript.pop()
    tail_matches(end, transcript, "at the end of the README's session")

    # Hardcopy: the echo from Ctrl+PrtSc on, as the printer file receives it.
    hardcopy_keys = b" y\x10n2nyyLab 1\n--+0+--++++-0-+0-\n nn"
    printer_file = os.path.join(scratch, "printer.txt")
    env = dict(os.environ, KORVID_PRINTER=printer_file)
    run([native.korvid], hardcopy_keys, cwd=data, env=env)
    with open(printer_file, encoding="utf-8", newline="") as printed:
        expected = printed.read()
    browser.evaluate("document.getElementById('restart').click()")
    run_console(browser, hardcopy_keys)
    downloads = os.path.join(scratch, "downloads")
    os.makedirs(downloads)
    browser.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads},
                 session=False)
    browser.evaluate("document.getElementById('hardcopy').click()")
    downloaded_file = os.path.join(downloads, "korvid-hardcopy.txt")
    deadline = time.monotonic() + 20
    while not os.path.exists(downloaded_file) and time.monotonic() < deadline:
        time.sleep(0.05)
    if not os.path.exists(downloaded_file):
        fail("console: the hardcopy was not downloaded")
        return
    with open(downloaded_file, encoding="utf-8", newline="") as received:
        downloaded = received.read()
    mask = lambda text: DATE_AND_TIME.sub("MM-DD-YYYY HH:MM:SS", text)
    if not expected or mask(downloaded) != mask(expected):
        fail(f"console: the hardcopy download\n{downloaded!r}\ndiffers from korvid's printer "
             f"file\n{expected!r}")
    else:
        log(f"ok: console: the hardcopy download is korvid's printer file "
            f"({len(expected.splitlines())} lines)")


# --- Pictures and requests ---------------------------------------------------------

def check_screenshots(browser, out_dir):
    browser.evaluate("document.getElementById('show-identification').click()")
    choose_group(browser, "2")
    browser.evaluate("document.getElementById('strain').value = 'Lab 17/312'")
    type_results(browser, "--+0+--++++-0-+0-")
    if browser.evaluate("document.getElementById('console-view').getClientRects().length"):
        fail("identification view: the console view is shown beside it")
    text = browser.evaluate("document.body.innerText")
    for expected in ("Computer diagnosis", "M. kansasii", "0.881", "Niacin 0.010 +"):
        if expected not in text:
            fail(f"identification view: {expected!r} is not shown")
    for name, (width, height) in (("laptop", LAPTOP), ("phone", PHONE)):
        path = os.path.join(out_dir, f"identification-{name}.png")
        browser.screenshot(path, width, height)
        check_picture(path, f"identification view at a {name}'s width")
        overflow = browser.evaluate("document.documentElement.scrollWidth > window.innerWidth")
        if overflow:
            fail(f"identification view at a {name}'s width: the page is wider than the window")
    check_print(browser, out_dir)
    browser.evaluate("document.getElementById('show-console').click()")
    if browser.evaluate("document.getElementById('identification-view').getClientRects().length"):
        fail("console view: the identification view is shown beside it")
    screen = browser.evaluate("document.getElementById('screen').textContent")
    if "COMPUTER ANALYSIS COMPLETED" not in screen and "PERFORMED ON" not in screen:
        fail("console view: the screen does not show the end of the session")
    for name, (width, height) in (("laptop", LAPTOP), ("phone", PHONE)):
        path = os.path.join(out_dir, f"console-{name}.png")
        browser.screenshot(path, width, height)
        check_picture(path, f"console view at a {name}'s width")
        fits = browser.evaluate("""(() => { const s = document.getElementById('screen');
          return s.getBoundingClientRect().right <= window.innerWidth; })()""")
        if not fits:
            fail(f"console view at a {name}'s width: the 80 columns do not fit the window")


FOCUSED = """(() => { const e = document.activeElement;
  return e.id || (e.name ? e.name + '=' + e.value : e.tagName + ':' + e.textContent); })()"""


def check_keyboard(browser):
    """The identification view by keys alone: Tab goes from the group to the
    strain, the results field, each test's control in turn, the species and
    the print button; in a control +, - and 0 set the result and move on;
    Enter on a species shows its percentages."""
    choose_group(browser, "2")
    browser.evaluate("document.getElementById('group').focus()")
    order = [browser.evaluate(FOCUSED)]
    for _ in range(40):
        browser.key("Tab", key_code=9)
        order.append(browser.evaluate(FOCUSED))
        if order[-1] == "print":
            break
    tests = [f"test-{t}=0" for t in range(17)]
    expected_start = ["group", "SUMMARY:Load your own matrix (CSV)", "strain", "results"] + tests
    if order[:len(expected_start)] != expected_start or order[-1] != "print":
        fail(f"keyboard: Tab goes {order}")
        return
    browser.evaluate("document.getElementById('results').focus()")
    browser.key("Tab", key_code=9)
    for code in "--+0+--++++-0-+0-":
        browser.key(code, text=code)
    shown = outcome(browser)
    while browser.evaluate(FOCUSED) != "BUTTON:M. kansasii" and len(order) < 200:
        browser.key("Tab", key_code=9)
        order.append(browser.evaluate(FOCUSED))
    browser.key("Enter", text="\r", key_code=13)
    title = browser.evaluate("document.getElementById('percentages').hidden ? '' : "
                             "document.getElementById('percentages-title').textContent")
    if shown["results"] != "--+0+--++++-0-+0-" or "M. kansasii" not in title:
        fail(f"keyboard: results {shown['results']!r}, percentages {title!r}")
    else:
        log("ok: keyboard: Tab through the group, the strain, the results, each test and the "
            "species; the results keyed in the controls; Enter shows a species' percentages")


def check_print(browser, out_dir):
    """The browser's print of the identification view: one page, with the
    strain, the group, the date and the warning about the bundled data, and
    none of the controls."""
    browser.call("Emulation.setEmulatedMedia", {"media": "print"})
    browser.evaluate("window.dispatchEvent(new Event('beforeprint'))")
    shown = browser.evaluate("""(() => {
      const visible = (e) => e.getClientRects().length > 0;
      return {
        text: document.body.innerText,
        controls: [...document.querySelectorAll('header, nav, #results, #strain, #matrix-loader,'
          + ' #print, #console-view')].filter(visible).length,
      };
    })()""")
    picture = os.path.join(out_dir, "print-report.png")
    browser.screenshot(picture, 794, 1123)  # an A4 page at 96 dots per inch
    check_picture(picture, "the printed report")
    browser.call("Emulation.setEmulatedMedia", {"media": ""})
    pdf = base64.b64decode(browser.call("Page.printToPDF", {"printBackground": False})["data"])
    with open(os.path.join(out_dir, "report.pdf"), "wb") as out:
        out.write(pdf)
    pages = len(re.findall(rb"/Type\s*/Page[^s]", pdf))
    printed = re.search(r"Printed \S+", shown["text"])
    missing = [expected for expected in ("Strain Lab 17/312", "group 2 Mycobacterium",
                                         "M. kansasii", "0.881", "not validated")
               if expected not in shown["text"]]
    if missing or not printed or shown["controls"] or pages != 1:
        fail(f"print: {missing} not in the printed report; date {printed and printed.group(0)!r},"
             f" {shown['controls']} controls shown, {pages} pages")
    else:
        log("ok: print: one page (report.pdf) with the strain, the group, the date and the "
            "warning about the bundled data, no controls")


def check_requests(browser, page_dir):
    base = "file://" + os.path.abspath(page_dir) + "/"
    seen = {}
    others = []
    for event in browser.events:
        if event["method"] != "Network.requestWillBeSent":
            continue
        url = event["params"]["request"]["url"]
        if url.startswith(base) and url[len(base):] in PAGE_FILES:
            seen[url[len(base):]] = seen.get(url[len(base):], 0) + 1
        elif url.startswith("data:application/octet-stream;base64,") or url.startswith("blob:"):
            pass  # the page's own bytes: the embedded WebAssembly, the hardcopy
        else:
            others.append(url[:120])
    if others or seen != {name: 1 for name in PAGE_FILES}:
        fail(f"requests: the page's files {seen}, others {others}")
    else:
        log(f"ok: requests: {sum(seen.values())}, each of the page's own files once, nothing else")
    dialogs = [e for e in browser.events if e["method"] == "Page.javascriptDialogOpening"]
    errors = [e for e in browser.events if e["method"] == "Runtime.exceptionThrown"]
    if dialogs or errors:
        fail(f"the page opened {len(dialogs)} dialogs and threw {len(errors)} exceptions: "
             f"{(dialogs + errors)[:2]}")


def main():
    if len(sys.argv) != 5:
        raise SystemExit(__doc__)
    page_dir, native_build, source, out_dir = sys.argv[1:]
    os.makedirs(out_dir, exist_ok=True)
    for name in PAGE_FILES:
        if not os.path.isfile(os.path.join(page_dir, name)):
            raise SystemExit(f"FAIL: {name} is missing in {page_dir}: build the page first")
    native = Native(native_build, source)
    scratch = tempfile.mkdtemp(prefix="korvid-browser-test-")
    browser = Browser(width=LAPTOP[0], height=LAPTOP[1],
                      log=open(os.path.join(out_dir, "chromium.log"), "w"))
    try:
        browser.open_page()
        browser.call("Page.navigate",
                     {"url": "file://" + os.path.abspath(os.path.join(page_dir, "index.html"))})
        browser.wait_for("document.body && document.body.dataset.ready === 'true'",
                         what="the page to start")
        check_identification(browser, native)
        check_loaded_matrix(browser, native, scratch)
        check_keyboard(browser)
        check_console(browser, native, source, scratch)
        check_screenshots(browser, out_dir)
        check_requests(browser, page_dir)
    except ProtocolError as error:
        fail(f"the browser: {error}")
    finally:
        browser.close()
        shutil.rmtree(scratch, ignore_errors=True)
        with open(os.path.join(out_dir, "browser-test.log"), "w") as out:
            out.write("\n".join(log_lines) + "\n")
    if failures:
        print(f"{len(failures)} failures; log and screenshots in {out_dir}")
        sys.exit(1)
    print(f"all checks passed; log and screenshots in {out_dir}")


if __name__ == "__main__":
    main()
