#!/usr/bin/env bash
# The export and the reading of its file back, against their floors, on
# generated documents: each command and its baseline run alternately RUNS
# times (default 5); the table gives min and median of each and the ratio of
# the medians. A failing command fails the bench.
#
#   export              against show of the same document, on the disk of
#                       bench/out and on a tmpfs: target <= 1.5x at 1M and 5M
#   export              against show+floor: show of the document, then the
#                       floor of the export's writing, its bytes (an earlier
#                       export) written durably over an earlier copy,
#                       dd bs=8M conv=fdatasync; the export opens the document
#                       as show does before it writes
#   floor               the floor alone against show
#                       export, show, floor and show+floor run in turn; each
#                       place first runs export and floor once, untimed, so
#                       that every timed run replaces a file of its own
#   read export memory  peak memory of show Export_doc_N.xml against the size
#                       of doc_N.diplom: target <= 1.3x (show of the .diplom
#                       itself is given beside it)
#
#   bench/export_bench.sh [SIZES...]     default 100000 1000000
#
# TMPFS names a tmpfs folder (default /dev/shm); a copy of the document and
# its export are kept there while a size runs. Builds nothing; VEDARIS_CLI
# names another binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/paired.sh"
need_cli
tmpfs=${TMPFS:-/dev/shm}
[ "$(stat -f -c %T "$tmpfs")" = tmpfs ] || { echo "export_bench.sh: $tmpfs is no tmpfs (set TMPFS)" >&2; exit 1; }

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
mkdir -p "$out"
scratch=$(mktemp -d "$tmpfs/vedaris-bench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

printf '%-8s %-19s %-13s %15s %15s %7s %7s  %s\n' records command baseline "min/med s" "base min/med s" ratio target verdict
row() { # records command baseline target(empty: none)
    local v=""
    [ -z "$4" ] || v=$(verdict "$RATIO" "$4")
    printf '%-8s %-19s %-13s %15s %15s %7s %7s  %s\n' "$1" "$2" "$3" "$MIN_A/$MED_A" "$MIN_B/$MED_B" "$RATIO" "${4:+<=$4}" "$v"
}
memory() { # records command baseline peak_kb bytes target
    RATIO=$(awk -v p="$4" -v b="$5" 'BEGIN { printf "%.2f", p * 1024 / b }')
    local v=""
    [ -z "$6" ] || v=$(verdict "$RATIO" "$6")
    printf '%-8s %-19s %-13s %15s %15s %7s %7s  %s\n' "$1" "$2" "$3" "$(($4 / 1024)) MB" "$(($5 / 1048576)) MB" \
        "$RATIO" "${6:+<=$6}" "$v"
}
# The commands in turn, RUNS times, each through run_once; sets MINS[i] and
# MEDS[i], seconds, for the i-th command.
in_turn() { # command...
    local -a times=()
    local r i t p
    for ((r = 0; r < RUNS; ++r)); do
        for ((i = 1; i <= $#; ++i)); do
            read -r t p < <(run_once "${!i}")
            times[i]+="$t "
        done
    done
    MINS=() MEDS=()
    for ((i = 1; i <= $#; ++i)); do
        read -r t p < <(printf '%s\n' ${times[i]} | min_median)
        MINS[i]=$(awk -v v="$t" 'BEGIN { printf "%.3f", v / 1e6 }')
        MEDS[i]=$(awk -v v="$p" 'BEGIN { printf "%.3f", v / 1e6 }')
    done
}
# Sets the row's figures from the i-th command of in_turn and its baseline, the j-th.
against() { # i j
    MIN_A=${MINS[$1]} MED_A=${MEDS[$1]} MIN_B=${MINS[$2]} MED_B=${MEDS[$2]}
    RATIO=$(awk -v a="$MED_A" -v b="$MED_B" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
}
for n in "${sizes[@]}"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "export_bench.sh: size \"$n\" is not a number" >&2; exit 2; }
    doc=doc_$n.diplom
    [ -f "$out/$doc" ] || python3 "$here/gen_document.py" "$n" "$out/$doc" --seed 1 >&2
    bytes=$(stat -c %s "$out/$doc")
    big=""
    [ "$n" -ge 1000000 ] && big=1.5
    for place in disk tmpfs; do
        dir=$out
        if [ $place = tmpfs ]; then
            dir=$scratch
            cp "$out/$doc" "$dir/"
        fi
        cat "$dir/$doc" >/dev/null # into the page cache
        show="cd '$dir' && '$cli' --files '$files' show '$doc'"
        export="cd '$dir' && '$cli' --files '$files' export '$doc'"
        floor="cd '$dir' && dd if=Export_doc_$n.xml of=floor_$n.xml bs=8M conv=fdatasync status=none"
        # Untimed, so that every timed export and floor replaces an earlier file.
        run_once "$export" >/dev/null
        run_once "$floor" >/dev/null
        in_turn "$export" "$show" "$floor" "$show >/dev/null && $floor"
        against 1 2; row "$n" "export ($place)" show "$big"
        against 1 4; row "$n" "export ($place)" "show+floor" ""
        against 3 2; row "$n" "floor ($place)" show ""
        if [ $place = disk ]; then
            paired "read export" "cd '$dir' && '$cli' --files '$files' show Export_doc_$n.xml" show "$show"
            row "$n" "read export" "show" ""
            memory "$n" "read export memory" "file size" "$PEAK_A" "$bytes" 1.3
            memory "$n" "show memory" "file size" "$PEAK_B" "$bytes" ""
        fi
        rm -f "$dir/floor_$n.xml"
        [ $place = tmpfs ] && rm -f "$dir/$doc" "$dir/Export_doc_$n.xml" "$dir/Error.txt"
    done
done
