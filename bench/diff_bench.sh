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
# on both. A goal of "none" prints the figures without a verdict.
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
    local ratio verdict goal_text
    ratio=$(echo "$ours_min / $theirs_min" | bc -l)
    verdict=ok
    goal_text="(goal <= $goal) "
    if [ "$goal" = none ]; then
        verdict=""; goal_text=""
    elif [ "$(echo "$ratio > $goal" | bc -l)" = 1 ]; then
        verdict=MISSED; status=1
    fi
    printf '%s: MERIDAN.EXE diff min %.3f s, median %.3f s; %s min %.3f s, median %.3f s; ratio of minima %.2f %s%s\n' \
        "$label" "$ours_min" "$ours_median" "$1 $2" "$theirs_min" "$theirs_median" "$ratio" "$goal_text" "$verdict"
}

cd "$work"
# The old tree and capture against a copy of themselves: every file read,
# none changed.
cp -r old same
cp old.arc same.arc
compare "1,000 text files of 1,000 lines (1 % changed) and 20 binary files of 1 MB (10 ranges)" 0.5 \
    old.arc new.arc diff -ru old new
compare "the same, 1 % of the files changed (10 text files), the rest equal" 0.5 old.arc few_new.arc diff -ru old few_new
compare "the same, every file changed, lines of 20 bytes (3 changed in each text file)" 0.5 \
    short_old.arc short_new.arc diff -ru short_old short_new
compare "the same, no file changed (the old against a copy of itself)" 0.8 old.arc same.arc diff -ru old same
compare "one 200,000-line file, 10 lines changed" 0.7 big_old.arc big_new.arc diff -u big_old.txt big_new.txt
compare "100 text files (1 % changed) and 2 binary files" none hundred_old.arc hundred_new.arc diff -ru hundred_old hundred_new

# Private memory (what is not the mapped captures), followed while the
# command runs, above that of a diff of two one-line captures; the report
# is held whole before it is written, so it counts on top.
private_bytes() {  # OLD NEW: "PEAK OUTPUT"
    run "$root/build/bench/diff_bench.exe" memory "${meridan_win} diff $win\\$1 $win\\$2" "$win\\memory.out" | tr -d '\r'
}
meridan_win="Z:${meridan//\//\\}"
read -r base_peak _ <<<"$(private_bytes lines_base_old.arc lines_base_new.arc)"
read -r peak output <<<"$(private_bytes old.arc new.arc)"
above=$(( peak - base_peak ))
verdict=ok
if [ "$above" -gt $(( 16 * 1024 * 1024 + output )) ]; then verdict=MISSED; status=1; fi
printf '1,000-file case, private memory: +%.1f MB above a diff of one-line captures (peak %.1f MB), report %.1f MB (goal <= 16 MB + the report) %s\n' \
    "$(echo "$above / 1048576" | bc -l)" "$(echo "$peak / 1048576" | bc -l)" "$(echo "$output / 1048576" | bc -l)" "$verdict"

echo "  where the time goes:"
read -r bare_min bare_median <<<"$(timed run "$root/build/bench/bare_start.exe")"
printf '  start and end of a program that does nothing under Wine (bare_start.exe): min %.3f s, median %.3f s\n' \
    "$bare_min" "$bare_median"
read -r start_min start_median <<<"$(timed run "$meridan" --help)"
printf '  start and end of MERIDAN.EXE under Wine (--help): min %.3f s, median %.3f s\n' "$start_min" "$start_median"
read -r base_min base_median <<<"$(timed run "$meridan" diff "$win\\lines_base_old.arc" "$win\\lines_base_new.arc")"
printf '  a diff of two one-line captures: min %.3f s, median %.3f s\n' "$base_min" "$base_median"
for pair in "old.arc new.arc" "old.arc few_new.arc" "short_old.arc short_new.arc" "old.arc same.arc" \
    "big_old.arc big_new.arc" "hundred_old.arc hundred_new.arc"; do
    read -r old new <<<"$pair"
    echo "  $old against $new:"
    run "$root/build/bench/diff_bench.exe" profile "$win\\$old" "$win\\$new"
done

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

# Growth in files: the time above a diff of two one-line captures (the
# start, the end and what every diff does once) per file, text files of
# the 1,000-file case's kind.
first_file=""
for files in 1000 5000; do
    read -r t_min t_median <<<"$(timed run "$meridan" diff "$win\\files_${files}_old.arc" "$win\\files_${files}_new.arc")"
    per_file_us=$(echo "($t_min - $base_min) / $files * 1000000" | bc -l)
    printf '%7d text files of 1,000 lines, 1 %% changed: min %.3f s, median %.3f s (%.1f us per file above the one-line diff, %.1f us per file in all)\n' \
        "$files" "$t_min" "$t_median" "$per_file_us" "$(echo "$t_min / $files * 1000000" | bc -l)"
    [ -n "$first_file" ] || first_file=$per_file_us
    last_file=$per_file_us
done
file_growth=$(echo "$last_file / $first_file" | bc -l)
verdict=ok
if [ "$(echo "$file_growth > 1.5" | bc -l)" = 1 ]; then verdict=MISSED; status=1; fi
printf 'per file at 5,000 files / at 1,000: time %.2f (goal <= 1.5: linear) %s\n' "$file_growth" "$verdict"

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
# Each row: our search's time inside the process (diff_bench.exe reads the
# files first) and GNU diff's whole run; then, per shape, how the time per
# line grows from the smallest size to the largest.
now() { date +%s.%N; }
for row in "two-values 2 10000 20000 40000 100000" "four-values 4 6000 20000 40000 100000" \
           "shuffled 0 2400 10000 20000 100000"; do
    read -r name alphabet sizes <<<"$row"
    first_ours=""; first_gnu=""; first_count=""
    for count in $sizes; do
        ours_total=0; gnu_total=0
        for seed in 1 2 3; do
            quality_pair "$name" "$count" "$alphabet" "$seed"
            start=$(now)
            gnu=$(diff "$work/$name.old" "$work/$name.new" | grep -c '^[<>]' || true)
            gnu_seconds=$(echo "$(now) - $start" | bc -l)
            read -r ours seconds < <(run "$root/build/bench/diff_bench.exe" quality "$win\\$name.old" "$win\\$name.new" | tr -d '\r')
            verdict=ok
            if [ "$(echo "$ours > $gnu * 1.01" | bc -l)" = 1 ]; then verdict=MISSED; status=1; fi
            printf '  %s lines over %s (seed %s): %d changed in %.3f s; GNU diff %d in %.3f s; ratio %.4f (goal <= 1.01) %s\n' \
                "$count" "$([ "$alphabet" = 0 ] && echo "distinct texts, shuffled" || echo "$alphabet values")" "$seed" \
                "$ours" "$seconds" "$gnu" "$gnu_seconds" "$(echo "$ours / $gnu" | bc -l)" "$verdict"
            ours_total=$(echo "$ours_total + $seconds" | bc -l)
            gnu_total=$(echo "$gnu_total + $gnu_seconds" | bc -l)
        done
        [ -n "$first_count" ] || { first_count=$count; first_ours=$ours_total; first_gnu=$gnu_total; }
        last_count=$count; last_ours=$ours_total; last_gnu=$gnu_total
    done
    printf '  %s: time per line at %s lines / at %s: ours %.2f, GNU diff %.2f\n' "$name" "$last_count" "$first_count" \
        "$(echo "$last_ours / $last_count / ($first_ours / $first_count)" | bc -l)" \
        "$(echo "$last_gnu / $last_count / ($first_gnu / $first_count)" | bc -l)"
done
exit $status
