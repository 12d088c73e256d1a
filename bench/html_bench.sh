#!/usr/bin/env bash
# The HTML pages against the text reports they stand beside: a stored
# capture of 2,000 files (166,000 lines) shown as the report and as the
# page (size and time), the page's load in headless Chromium, the
# 1,000-file diff of the diff benchmark as text and as a page, and the
# load of a diff page of 100,000 changed lines against the show page of
# its new capture (300,000 lines), in one Chromium run. Called by
# bench/run-benchmarks (server running); prints MISSED and exits 1 when a
# goal is missed.
#   bench/html_bench.sh [--quick]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/host_timing.sh"
# The page's extra cost is a small part of a run: more turns, so that the
# minima are not the machine's noise.
runs=$((runs * 3 / 2))
run "$root/build/bench/diff_bench.exe" capture "$win\\capture.arc"
run "$root/build/bench/diff_bench.exe" make "$win"
run "$root/build/bench/diff_bench.exe" pages "$win"
verdict() { if [ "$(echo "$1 > $2" | bc -l)" = 1 ]; then echo MISSED; status=1; else echo ok; fi; }

# The text and the page in turns, so that a change in the machine's load
# falls on both; the page's own run writes nothing on stdout. Each has its
# own stdout file: in a shared one, the page's run paid for emptying the
# text report the run before had written (3 MB for the diff: about 3 ms).
compare() {
    local label="$1" goal="$2"
    shift 2
    local text=() page=()
    for _ in $(seq "$runs"); do
        text+=("$(out="$work/text.out" seconds run "$meridan" "$@")")
        page+=("$(out="$work/page.out" seconds run "$meridan" "$@" --html "$win\\page.html")")
    done
    read -r text_min text_median <<<"$(printf '%s\n' "${text[@]}" | min_median)"
    read -r page_min page_median <<<"$(printf '%s\n' "${page[@]}" | min_median)"
    local ratio
    ratio=$(echo "$page_min / $text_min" | bc -l)
    printf '%s: page min %.3f s, median %.3f s; text min %.3f s, median %.3f s; ratio of minima %.2f (goal <= %s) %s\n' \
        "$label" "$page_min" "$page_median" "$text_min" "$text_median" "$ratio" "$goal" "$(verdict "$ratio" "$goal")"
}

cd "$work"
compare "show of 2,000 files (166,000 lines)" 1.5 show "$win\\capture.arc"
run "$meridan" show "$win\\capture.arc" >"$work/report.txt"
text_bytes=$(stat -c %s "$work/report.txt")
page_bytes=$(stat -c %s "$work/page.html")
ratio=$(echo "$page_bytes / $text_bytes" | bc -l)
printf '  page %d bytes, text report %d bytes: ratio %.2f (goal <= 1.5) %s\n' "$page_bytes" "$text_bytes" "$ratio" \
    "$(verdict "$ratio" 1.5)"
load=$(python3 - "$work/page.html" "$root" <<'PY'
import sys
sys.path.insert(0, sys.argv[2] + "/tests/browser")
from chromium import Chromium
with Chromium() as browser:
    print(min(browser.open("file://" + sys.argv[1]) for _ in range(3)))
PY
)
printf '  load event in headless Chromium: %.3f s, best of 3 (goal <= 2) %s\n' "$load" "$(verdict "$load" 2)"

compare "diff of 1,000 text files and 20 binary files (the diff benchmark's)" 1.2 diff "$win\\old.arc" "$win\\new.arc"
run "$root/build/bench/html_bench.exe" "$win\\old.arc" "$win\\new.arc" "$win"

# The diff page of 100,000 changed lines (10,000 hunks in ten files of
# 30,000 lines) against the show page of the same new capture: their load
# events in turns in one browser, from a blank page each time.
run "$meridan" diff "$win\\page_old.arc" "$win\\page_new.arc" --html "$win\\diff.html" >/dev/null || [ $? -eq 1 ]
run "$meridan" show "$win\\page_new.arc" --html "$win\\show.html" >/dev/null
read -r diff_load show_load <<<"$(python3 - "$work" "$root" "$runs" <<'PY'
import sys
sys.path.insert(0, sys.argv[2] + "/tests/browser")
from chromium import Chromium
work, turns = sys.argv[1], int(sys.argv[3])
times = {"diff": [], "show": []}
with Chromium() as browser:
    for _ in range(turns):
        for page in times:
            browser.open("about:blank")
            times[page].append(browser.open("file://%s/%s.html" % (work, page)))
print(min(times["diff"]), min(times["show"]))
PY
)"
ratio=$(echo "$diff_load / $show_load" | bc -l)
printf 'diff page of 100,000 changed lines (%d bytes) against the show page of its new capture, 300,000 lines (%d bytes):\n' \
    "$(stat -c %s "$work/diff.html")" "$(stat -c %s "$work/show.html")"
printf '  load event in headless Chromium: diff page %.3f s, show page %.3f s, minima of %d in turns: ratio %.2f (goal <= 1.5) %s\n' \
    "$diff_load" "$show_load" "$runs" "$ratio" "$(verdict "$ratio" 1.5)"
exit $status
