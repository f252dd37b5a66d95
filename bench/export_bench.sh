#!/usr/bin/env bash
# The export and the reading of its file back, against their floors, on
# generated documents: each command and its baseline run alternately RUNS
# times (default 5); the table gives min and median of each and the ratio of
# the medians. A failing command fails the bench.
#
#   export              against show of the same document, on the disk of
#                       bench/out and on a tmpfs: target <= 1.5x at 1M and 5M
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
root=$(dirname "$here")
cli=${VEDARIS_CLI:-$root/build/vedaris-cli}
files=$root/Files
out=$here/out
tmpfs=${TMPFS:-/dev/shm}
[ -x "$cli" ] || { echo "export_bench.sh: $cli not found; build it first with ./scripts/build.sh" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "export_bench.sh: /usr/bin/time not found (Debian package \"time\")" >&2; exit 1; }
[ "$(stat -f -c %T "$tmpfs")" = tmpfs ] || { echo "export_bench.sh: $tmpfs is no tmpfs (set TMPFS)" >&2; exit 1; }
. "$here/paired.sh"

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
        paired export "cd '$dir' && '$cli' --files '$files' export '$doc'" show "$show"
        row "$n" "export ($place)" show "$big"
        if [ $place = disk ]; then
            paired "read export" "cd '$dir' && '$cli' --files '$files' show Export_doc_$n.xml" show "$show"
            row "$n" "read export" "show" ""
            memory "$n" "read export memory" "file size" "$PEAK_A" "$bytes" 1.3
            memory "$n" "show memory" "file size" "$PEAK_B" "$bytes" ""
        fi
        [ $place = tmpfs ] && rm -f "$dir/$doc" "$dir/Export_doc_$n.xml" "$dir/Error.txt"
    done
done
