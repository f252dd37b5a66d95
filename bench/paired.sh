# Paired, repeated timing for the benches (sourced, not run).
#
#   paired NAME "COMMAND" BASE_NAME "BASE_COMMAND"
#
# runs the command and its baseline alternately RUNS times (default 5), each
# through bash with stdout discarded, and sets
#   MIN_A MED_A MIN_B MED_B  seconds (min and median of each)
#   PEAK_A PEAK_B            median peak resident memory, KB
#   RATIO                    median of the command / median of the baseline
# A command that fails fails the bench: its messages are shown and it exits 1.
RUNS=${RUNS:-5}

# The bench's places and the program it times (VEDARIS_CLI names another
# build), from where this file lies; every bench needs GNU time.
bench_name=$(basename "$0")
root=$(dirname "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)")
cli=${VEDARIS_CLI:-$root/build/vedaris-cli}
files=$root/Files
out=$root/bench/out
[ -x /usr/bin/time ] || { echo "$bench_name: /usr/bin/time not found (Debian package \"time\")" >&2; exit 1; }
# Stops the bench unless the program to time is built.
need_cli() { [ -x "$cli" ] || { echo "$bench_name: $cli not found; build it first with ./scripts/build.sh" >&2; exit 1; }; }

# Runs one command; prints "seconds peak_kb".
run_once() {
    local cmd=$1 log
    log=$(mktemp)
    local start end
    start=$(date +%s%N)
    if ! /usr/bin/time -f "%M" -o "$log.time" bash -c "$cmd" >/dev/null 2>"$log"; then
        echo "bench: failed: $cmd" >&2
        cat "$log" >&2
        rm -f "$log" "$log.time"
        exit 1
    fi
    end=$(date +%s%N)
    echo "$(( (end - start) / 1000 )) $(tail -n 1 "$log.time")"
    rm -f "$log" "$log.time"
}

# min and median of numbers on stdin, one a line
min_median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m }'; }

paired() {
    local cmd_a=$2 cmd_b=$4
    local times_a=() times_b=() peaks_a=() peaks_b=() t p
    for ((r = 0; r < RUNS; ++r)); do
        read -r t p < <(run_once "$cmd_a")
        times_a+=("$t"); peaks_a+=("$p")
        read -r t p < <(run_once "$cmd_b")
        times_b+=("$t"); peaks_b+=("$p")
    done
    read -r MIN_A MED_A < <(printf '%s\n' "${times_a[@]}" | min_median)
    read -r MIN_B MED_B < <(printf '%s\n' "${times_b[@]}" | min_median)
    read -r _ PEAK_A < <(printf '%s\n' "${peaks_a[@]}" | min_median)
    read -r _ PEAK_B < <(printf '%s\n' "${peaks_b[@]}" | min_median)
    MIN_A=$(awk -v v="$MIN_A" 'BEGIN { printf "%.3f", v / 1e6 }')
    MED_A=$(awk -v v="$MED_A" 'BEGIN { printf "%.3f", v / 1e6 }')
    MIN_B=$(awk -v v="$MIN_B" 'BEGIN { printf "%.3f", v / 1e6 }')
    MED_B=$(awk -v v="$MED_B" 'BEGIN { printf "%.3f", v / 1e6 }')
    RATIO=$(awk -v a="$MED_A" -v b="$MED_B" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
}

# verdict RATIO LIMIT: "met" or "NOT met"
verdict() { awk -v r="$1" -v l="$2" 'BEGIN { print ((r + 0 <= l + 0) ? "met" : "NOT met") }'; }
