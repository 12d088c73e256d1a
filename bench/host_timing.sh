# Sourced by the benchmarks that time MERIDAN.EXE runs: the run count
# (3 with --quick), a scratch folder (work, and win as Wine names it), and
# the timing helpers.
source "$root/scripts/wine-env.sh"
runs=7
[ "${1:-}" = "--quick" ] && runs=3
run() { env LC_ALL="${VESKARO_LC_ALL:-ja_JP.UTF-8}" wine "$@"; }
meridan="$root/build/bin/MERIDAN.EXE"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
win="Z:${work//\//\\}"
status=0

# Seconds of one run, output to a file (a terminal would cost a server
# round trip per write under Wine): $work/out, or $out where set, so that
# each of two commands timed in turns empties only its own last output.
seconds() {
    local s e
    s=$(date +%s.%N)
    "$@" >"${out:-$work/out}" 2>"$work/err" || [ $? -eq 1 ]  # 1 is "different"
    e=$(date +%s.%N)
    echo "$e - $s" | bc -l
}
# "min median" of a list of figures.
min_median() { sort -g | awk '{ v[NR] = $1 } END { printf "%.3f %.3f\n", v[1], v[int((NR + 1) / 2)] }'; }
