#!/usr/bin/env bash
# The document commands of vedaris-cli against the floors of their work, on
# generated documents: each command and its baseline run alternately RUNS
# times (default 5); the table gives min and median of each, the ratio of the
# medians and, where one is set, the target. A failing command fails the bench.
#
#   show of a .diplom      against cat, iconv -f cp1251 -t utf-8, and a table
#                          decoder (build/vedaris-floor-decode): target <= 1.0x iconv at 1M and 5M
#   peak memory of show    against the file size: target <= 1.3x
#   export, stats          against show: target <= 1.5x at every size
#   reading the export     (show Export_doc_N.xml) against xmllint --stream --noout: target <= 0.5x
#   show of lone-CR lines  (the same records, every line ended by CR alone, as
#                          old Mac files are) against show of the CR LF file: target <= 1.2x
#   check                  against show, and against save (which runs the error check): target <= 1.0x save
#
#   bench/run.sh [SIZES...]     default 10000 100000 1000000; 5000000 is the large size
#
# Builds nothing (./scripts/build.sh first); VEDARIS_CLI names another binary.
# Documents are generated once into bench/out/doc_N.diplom (seed 1) and kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cli=${VEDARIS_CLI:-$root/build/vedaris-cli}
floor=$root/build/vedaris-floor-decode
files=$root/Files
out=$here/out
for tool in "$cli" "$floor"; do
    [ -x "$tool" ] || { echo "run.sh: $tool not found; build it first with ./scripts/build.sh" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "run.sh: /usr/bin/time not found (Debian package \"time\")" >&2; exit 1; }
command -v xmllint >/dev/null || { echo "run.sh: xmllint not found (Debian package \"libxml2-utils\")" >&2; exit 1; }
. "$here/paired.sh"

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
mkdir -p "$out"
cd "$out"

printf '%-8s %-15s %-13s %15s %15s %7s %7s  %s\n' records command baseline "min/med s" "base min/med s" ratio target verdict
row() { # records command baseline target(empty: none)
    local v=""
    [ -z "$4" ] || v=$(verdict "$RATIO" "$4")
    printf '%-8s %-15s %-13s %15s %15s %7s %7s  %s\n' "$1" "$2" "$3" "$MIN_A/$MED_A" "$MIN_B/$MED_B" "$RATIO" "${4:+<=$4}" "$v"
}
for n in "${sizes[@]}"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "run.sh: size \"$n\" is not a number" >&2; exit 2; }
    doc=doc_$n.diplom
    [ -f "$doc" ] || python3 "$here/gen_document.py" "$n" "$doc" --seed 1 >&2
    bytes=$(stat -c %s "$doc")
    cat "$doc" >/dev/null # into the page cache
    big=""
    [ "$n" -ge 1000000 ] && big=1.0
    show="'$cli' --files '$files' show '$doc'"
    paired show "$show" iconv "iconv -f cp1251 -t utf-8 '$doc'"
    row "$n" show iconv "$big"
    show_peak=$PEAK_A
    paired show "$show" cat "cat '$doc'"
    row "$n" show cat ""
    paired show "$show" decode "'$floor' '$doc'"
    row "$n" show "table decode" ""
    RATIO=$(awk -v p="$show_peak" -v b="$bytes" 'BEGIN { printf "%.2f", p * 1024 / b }')
    printf '%-8s %-15s %-13s %15s %15s %7s %7s  %s\n' "$n" "show memory" "file size" "$((show_peak / 1024)) MB" \
        "$((bytes / 1048576)) MB" "$RATIO" "<=1.3" "$(verdict "$RATIO" 1.3)"
    paired export "'$cli' --files '$files' export '$doc'" show "$show"
    row "$n" export show 1.5
    paired stats "'$cli' --files '$files' stats '$doc'" show "$show"
    row "$n" stats show 1.5
    # check exits 1 when a record fails, as the generated ones do: that is no failure here.
    check="'$cli' --files '$files' check '$doc' || [ \$? -eq 1 ]"
    paired check "$check" show "$show"
    row "$n" check show ""
    cp "$doc" "saved_$doc" # saved again at each run: every save redoes the error check
    paired check "$check" save "'$cli' --files '$files' save 'saved_$doc'"
    row "$n" check save 1.0
    paired "read export" "'$cli' --files '$files' show Export_doc_$n.xml" xmllint "xmllint --stream --noout Export_doc_$n.xml"
    row "$n" "read export" "xmllint" 0.5
    cr=doc_$n.cr.diplom
    [ -f "$cr" ] || tr -d '\n' <"$doc" >"$cr"
    paired "show CR" "'$cli' --files '$files' show '$cr'" show "$show"
    row "$n" "show CR only" "show CR LF" 1.2
done
