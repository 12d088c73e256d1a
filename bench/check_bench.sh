#!/usr/bin/env bash
# check against show of the same stored capture: the show benchmark's
# (2,000 files, 166,000 lines, none of a name the rules read) and one of as
# many lines in files of the names the shipped rules read, so that every
# line meets its rules; then how check's cost grows in lines (1,000, 2,000
# and 4,000 files) and in rules (rule files of 10, 500 and 1,000 rules made
# here). Called by bench/run-benchmarks (server running); prints MISSED and
# exits 1 when a goal is missed.
#   bench/check_bench.sh [--quick]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/host_timing.sh"
verdict() { if [ "$(echo "$1 > $2" | bc -l)" = 1 ]; then echo MISSED; status=1; else echo ok; fi; }
bench_exe="$root/build/bench/check_bench.exe"

run "$root/build/bench/diff_bench.exe" capture "$win\\show.arc"
for files in 1000 2000 4000; do run "$bench_exe" capture "$win\\files_$files.arc" "$files"; done
for rules in 10 500 1000; do run "$bench_exe" rules "$win\\rules_$rules.toml" "$rules"; done
cd "$work"
# Each command line once, untimed: one that fails (exit 2) would time its
# refusal.
for args in "show.arc" "files_2000.arc" "files_1000.arc --rules $win\\rules_1000.toml" \
    "files_2000.arc --rules $win\\rules_10.toml"; do
    read -r capture options <<<"$args"
    # shellcheck disable=SC2086
    run "$meridan" check "$win\\$capture" $options >"$work/out" 2>"$work/err" || [ $? -eq 1 ] || {
        echo "check $capture $options failed: $(cat "$work/err")"
        exit 1
    }
done

# The minimum of runs of one command line, each run's output in its own file.
minimum() {
    local label="$1" times=()
    shift
    for _ in $(seq "$runs"); do times+=("$(out="$work/$label.out" seconds run "$meridan" "$@")"); done
    printf '%s\n' "${times[@]}" | min_median | cut -d' ' -f1
}

# check and show of one capture in turns, so that a change in the
# machine's load falls on both.
against_show() {
    local label="$1" capture="$2" check=() show=()
    for _ in $(seq "$runs"); do
        check+=("$(out="$work/check.out" seconds run "$meridan" check "$capture")")
        show+=("$(out="$work/show.out" seconds run "$meridan" show "$capture")")
    done
    read -r check_min check_median <<<"$(printf '%s\n' "${check[@]}" | min_median)"
    read -r show_min show_median <<<"$(printf '%s\n' "${show[@]}" | min_median)"
    local ratio
    ratio=$(echo "$check_min / $show_min" | bc -l)
    printf '%s: check min %.3f s, median %.3f s; show min %.3f s, median %.3f s; ratio of minima %.2f (goal <= 0.5) %s\n' \
        "$label" "$check_min" "$check_median" "$show_min" "$show_median" "$ratio" "$(verdict "$ratio" 0.5)"
}

against_show "check of the show benchmark's capture (2,000 files, 166,000 lines), shipped rules" "$win\\show.arc"
printf '  %s\n' "$(tail -n 1 "$work/check.out")"
against_show "check of 2,000 files the rules read (166,000 lines), shipped rules" "$win\\files_2000.arc"
printf '  %s\n' "$(tail -n 1 "$work/check.out")"

# Growth: the cost of each step over the one before, per line or per rule,
# against the step before; differences, so that the start of the host and
# the reading of the rules fall out. Linear within 1.3 x.
t1=$(minimum lines1 check "$win\\files_1000.arc" --rules "$win\\rules_1000.toml")
t2=$(minimum lines2 check "$win\\files_2000.arc" --rules "$win\\rules_1000.toml")
t4=$(minimum lines4 check "$win\\files_4000.arc" --rules "$win\\rules_1000.toml")
growth=$(echo "(($t4 - $t2) / 2000) / (($t2 - $t1) / 1000)" | bc -l)
printf 'check with 1,000 rules of 83,000, 166,000 and 332,000 lines: %.3f, %.3f, %.3f s; per line from 166,000 to 332,000 over per line from 83,000 to 166,000: %.2f (goal <= 1.3: linear) %s\n' \
    "$t1" "$t2" "$t4" "$growth" "$(verdict "$growth" 1.3)"
r10=$(minimum rules10 check "$win\\files_2000.arc" --rules "$win\\rules_10.toml")
r500=$(minimum rules500 check "$win\\files_2000.arc" --rules "$win\\rules_500.toml")
r1000=$(minimum rules1000 check "$win\\files_2000.arc" --rules "$win\\rules_1000.toml")
growth=$(echo "(($r1000 - $r500) / 500) / (($r500 - $r10) / 490)" | bc -l)
printf 'check of 166,000 lines with 10, 500 and 1,000 rules: %.3f, %.3f, %.3f s; per rule from 500 to 1,000 over per rule from 10 to 500: %.2f (goal <= 1.3: linear) %s\n' \
    "$r10" "$r500" "$r1000" "$growth" "$(verdict "$growth" 1.3)"
exit $status
