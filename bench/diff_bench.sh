#!/usr/bin/env bash
# MERIDAN.EXE diff against GNU diff on the same files, and how its cost
# grows with the lines. Called by bench/run-benchmarks (server running);
# prints MISSED and exits 1 when a goal is missed.
#   bench/diff_bench.sh [--quick]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/bench/host_timing.sh"
command -v diff >/dev/null 2>&1 || "$root/scripts/setup.sh" diffutils
[ -x /usr/bin/time ] || "$root/scripts/setup.sh" time
run "$root/build/bench/diff_bench.exe" make "$win"
# The figures of `runs` runs of a command.
timed() { for _ in $(seq "$runs"); do seconds "$@"; done | min_median; }

# Ours and GNU diff in turns, so that a change in the machine's load falls
# on both.
compare() {
    local label="$1" goal="$2" old="$3" new="$4"
    shift 4
    local ours=() theirs=()
    for _ in $(seq "$runs"); do
        ours+=("$(seconds run "$meridan" diff "$win\\$old" "$win\\$new")")
        theirs+=("$(seconds "$@")")
    done
    read -r ours_min ours_median <<<"$(printf '%s\n' "${ours[@]}" | min_median)"
    read -r theirs_min theirs_median <<<"$(printf '%s\n' "${theirs[@]}" | min_median)"
    local ratio verdict
    ratio=$(echo "$ours_min / $theirs_min" | bc -l)
    verdict=ok
    if [ "$(echo "$ratio > $goal" | bc -l)" = 1 ]; then verdict=MISSED; status=1; fi
    printf '%s: MERIDAN.EXE diff min %.3f s, median %.3f s; %s min %.3f s, median %.3f s; ratio of minima %.2f (goal <= %s) %s\n' \
        "$label" "$ours_min" "$ours_median" "$1 $2" "$theirs_min" "$theirs_median" "$ratio" "$goal" "$verdict"
}

cd "$work"
compare "1,000 text files of 1,000 lines (1 % changed) and 20 binary files of 1 MB (10 ranges)" 1.5 \
    old.arc new.arc diff -ru old new
compare "one 200,000-line file, 10 lines changed" 1.5 big_old.arc big_new.arc diff -u big_old.txt big_new.txt
echo "  where the time goes:"
read -r start_min start_median <<<"$(timed run "$meridan" --help)"
printf '  start and end of MERIDAN.EXE under Wine (--help): min %.3f s, median %.3f s\n' "$start_min" "$start_median"
run "$root/build/bench/diff_bench.exe" profile "$win\\old.arc" "$win\\new.arc"
run "$root/build/bench/diff_bench.exe" profile "$win\\big_old.arc" "$win\\big_new.arc"

# Growth: time and peak memory (the process's resident set, captures
# included) per line; the base is a diff of two one-line captures.
/usr/bin/time -f %M -o "$work/rss" env LC_ALL=ja_JP.UTF-8 wine "$meridan" diff "$win\\lines_base_old.arc" "$win\\lines_base_new.arc" >/dev/null || true
base_kb=$(tail -n 1 "$work/rss")
first_time=""; first_kb=""
for lines in 250000 500000 1000000; do
    t=$(timed run "$meridan" diff "$win\\lines_${lines}_old.arc" "$win\\lines_${lines}_new.arc")
    read -r t_min t_median <<<"$t"
    /usr/bin/time -f %M -o "$work/rss" env LC_ALL=ja_JP.UTF-8 wine "$meridan" diff "$win\\lines_${lines}_old.arc" "$win\\lines_${lines}_new.arc" >/dev/null || true
    kb=$(( $(tail -n 1 "$work/rss") - base_kb ))
    per_line_us=$(echo "$t_min / $lines * 1000000" | bc -l)
    per_line_bytes=$(echo "$kb * 1024 / $lines" | bc -l)
    printf '%7d lines, 10 changed: min %.3f s, median %.3f s (%.2f us per line); peak memory +%.1f MB (%.0f bytes per line)\n' \
        "$lines" "$t_min" "$t_median" "$per_line_us" "$(echo "$kb / 1024" | bc -l)" "$per_line_bytes"
    [ -n "$first_time" ] || { first_time=$per_line_us; first_kb=$per_line_bytes; }
    last_time=$per_line_us; last_kb=$per_line_bytes
done
time_growth=$(echo "$last_time / $first_time" | bc -l)
memory_growth=$(echo "$last_kb / $first_kb" | bc -l)
verdict=ok
if [ "$(echo "$time_growth > 1.5 || $memory_growth > 1.5" | bc -l)" = 1 ]; then verdict=MISSED; status=1; fi
printf 'per line at 1M lines / at 250k: time %.2f, memory %.2f (goal <= 1.5 each: linear) %s\n' "$time_growth" "$memory_growth" "$verdict"

run "$root/build/bench/diff_bench.exe" core "$@" || status=1

# Quality: the changed lines of texts that defeat the exact search (random
# lines over a few values, distinct lines shuffled), against GNU diff's
# default, which splits near the shortest script past its own cost limit.
echo "changed lines where the shortest script costs too much to find:"
quality_pair() {  # NAME COUNT ALPHABET SEED: ALPHABET 0 means distinct lines shuffled
    local name="$1" count="$2" alphabet="$3" seed="$4"
    awk -v n="$count" -v a="$alphabet" -v s="$seed" 'BEGIN { srand(s);
        if (a == 0) { for (i = 0; i < n; i++) print "line " i; exit }
        for (i = 0; i < n; i++) printf "%c\n", 97 + int(rand() * a) }' >"$work/$name.old"
    if [ "$alphabet" = 0 ]; then
        awk -v s="$seed" 'BEGIN { srand(s) } { printf "%.12f\t%s\n", rand(), $0 }' "$work/$name.old" | sort | cut -f2- >"$work/$name.new"
    else
        awk -v n="$count" -v a="$alphabet" -v s="$((seed + 1000))" 'BEGIN { srand(s);
            for (i = 0; i < n; i++) printf "%c\n", 97 + int(rand() * a) }' >"$work/$name.new"
    fi
}
for row in "two-values 10000 2" "four-values 6000 4" "shuffled 2400 0"; do
    read -r name count alphabet <<<"$row"
    for seed in 1 2 3; do
        quality_pair "$name" "$count" "$alphabet" "$seed"
        gnu=$(diff "$work/$name.old" "$work/$name.new" | grep -c '^[<>]' || true)
        read -r ours seconds < <(run "$root/build/bench/diff_bench.exe" quality "$win\\$name.old" "$win\\$name.new" | tr -d '\r')
        verdict=ok
        if [ "$(echo "$ours > $gnu * 1.01" | bc -l)" = 1 ]; then verdict=MISSED; status=1; fi
        printf '  %s lines over %s (seed %s): %d changed in %.3f s; GNU diff %d; ratio %.4f (goal <= 1.01) %s\n' \
            "$count" "$([ "$alphabet" = 0 ] && echo "distinct texts, shuffled" || echo "$alphabet values")" "$seed" \
            "$ours" "$seconds" "$gnu" "$(echo "$ours / $gnu" | bc -l)" "$verdict"
    done
done
exit $status
