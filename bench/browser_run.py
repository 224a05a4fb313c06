#!/usr/bin/env python3
"""The page's speed in headless Chromium: a result change to the updated
candidate list, and the page's load from disk.

    browser_run.py PAGE_DIR KORVID_BENCH KORVID_MATRIX OUT_DIR [CHANGES]

PAGE_DIR is the built page (build-web), KORVID_BENCH and KORVID_MATRIX the
native benchmark and tool, which write the laboratory's matrix (463 species
by 23 tests whose rows never repeat) as the CSV the page loads. In the
page, CHANGES (1,000) seeded results strings are put into the results field
one after the other, for group 1 and for the laboratory's matrix; each
change is timed by performance.now() from the field's input event to the
candidate list laid out again. The page is loaded from disk LOADS times,
each time to its start (the engine ready and group 1 shown). Writes
OUT_DIR/browser.json and prints the summary; a missed goal (median under 2
ms, worst under 16 ms, one frame) is named on standard error and ends the
run with status 1.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from cdp import Browser  # noqa: E402

LOADS = 5
MEDIAN_GOAL_MS = 2.0
WORST_GOAL_MS = 16.0

# Each change: a seeded results string (mulberry32, so that every run makes
# the same ones) put into the field as typing would, then the layout forced,
# so that the time covers the list as the page shows it.
TIME_CHANGES = """(async (changes) => {
  let seed = 1983;
  const random = () => {
    seed = (seed + 0x6D2B79F5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const field = document.getElementById('results');
  const list = document.getElementById('candidates');
  const tests = document.querySelectorAll('#test-list li').length;
  const times = [];
  for (let change = 0; change < changes; ++change) {
    let text = '';
    for (let t = 0; t < tests; ++t) text += '+-0'[Math.floor(random() * 3)];
    const start = performance.now();
    field.value = text;
    field.dispatchEvent(new Event('input'));
    list.getBoundingClientRect();
    times.push(performance.now() - start);
    if (change % 50 === 49) await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return times;
})"""


def summary(times):
    ordered = sorted(times)
    return {
        "changes": len(times),
        "median_ms": statistics.median(ordered),
        "p99_ms": ordered[int(len(ordered) * 0.99) - 1],
        "worst_ms": ordered[-1],
        "mean_ms": statistics.fmean(ordered),
    }


def laboratory_csv(korvid_bench, korvid_matrix, scratch):
    data = os.path.join(scratch, "laboratory")
    os.makedirs(data)
    subprocess.run([korvid_bench, "--laboratory-data", data], check=True)
    csv = subprocess.run([korvid_matrix, "export", "1", data], check=True,
                         capture_output=True).stdout
    path = os.path.join(scratch, "laboratory.csv")
    with open(path, "wb") as out:
        out.write(csv)
    return path


def open_page(browser, page):
    browser.call("Page.navigate", {"url": "file://" + page})
    browser.wait_for("document.body && document.body.dataset.ready === 'true'",
                     what="the page to start")
    return browser.evaluate("performance.getEntriesByName('korvid-ready')[0].startTime")


def main():
    if len(sys.argv) not in (5, 6):
        raise SystemExit(__doc__)
    page_dir, korvid_bench, korvid_matrix, out_dir = sys.argv[1:5]
    changes = int(sys.argv[5]) if len(sys.argv) == 6 else 1000
    page = os.path.abspath(os.path.join(page_dir, "index.html"))
    os.makedirs(out_dir, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="korvid-browser-bench-")
    matrix = laboratory_csv(korvid_bench, korvid_matrix, scratch)
    browser = Browser()
    results = {}
    try:
        browser.open_page()
        loads = [open_page(browser, page) for _ in range(LOADS)]
        results["load_ms"] = {"loads": LOADS, "median_ms": statistics.median(loads),
                              "worst_ms": max(loads)}
        browser.evaluate("(() => { const g = document.getElementById('group'); g.value = '1';"
                         " g.dispatchEvent(new Event('change')); })()")
        results["group 1"] = summary(browser.evaluate(
            f"{TIME_CHANGES}({changes})", await_promise=True))
        document = browser.call("DOM.getDocument")
        picker = browser.call("DOM.querySelector", {"nodeId": document["root"]["nodeId"],
                                                    "selector": "#matrix-file"})
        browser.call("DOM.setFileInputFiles", {"nodeId": picker["nodeId"], "files": [matrix]})
        browser.wait_for("document.getElementById('group').value === 'loaded'",
                         what="the laboratory's matrix to load")
        results["laboratory 463 x 23"] = summary(browser.evaluate(
            f"{TIME_CHANGES}({changes})", await_promise=True))
        results["chromium"] = browser.call("Browser.getVersion", session=False)["product"]
    finally:
        browser.close()
        subprocess.run(["rm", "-rf", scratch], check=False)
    with open(os.path.join(out_dir, "browser.json"), "w") as out:
        json.dump(results, out, indent=2)

    print(f"page load from disk: median {results['load_ms']['median_ms']:.1f} ms, "
          f"worst {results['load_ms']['worst_ms']:.1f} ms ({LOADS} loads)")
    missed = []
    for name in ("group 1", "laboratory 463 x 23"):
        figures = results[name]
        print(f"{name}: a result change to the updated list, {figures['changes']} changes: "
              f"median {figures['median_ms']:.3f} ms, 99th percentile {figures['p99_ms']:.3f} ms, "
              f"worst {figures['worst_ms']:.3f} ms")
        if figures["median_ms"] >= MEDIAN_GOAL_MS:
            missed.append(f"{name}: median {figures['median_ms']:.3f} ms, goal under "
                          f"{MEDIAN_GOAL_MS} ms")
        if figures["worst_ms"] >= WORST_GOAL_MS:
            missed.append(f"{name}: worst {figures['worst_ms']:.3f} ms, goal under "
                          f"{WORST_GOAL_MS} ms")
    for goal in missed:
        print("missed goal: " + goal, file=sys.stderr)
    sys.exit(1 if missed else 0)


if __name__ == "__main__":
    main()
