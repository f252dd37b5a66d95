#!/usr/bin/env bash
# Times `vedaris-cli pdf` against the floor of its work: a one-pass QPdfWriter
# program drawing the same cells (the `show` output) wrapped in their boxes on
# A4 landscape pages (../shared/bench-floors/pdf_floor.cpp), at the number of
# rows a page that gives the nearest page count to the register's. The two run
# alternately RUNS times (default 5); the table gives min and median seconds,
# pages and pages/s (medians) of each, and the ratio of seconds a page (ours
# to the floor's). Target: <= 1.0x the floor.
#
#   bench/pdf_floor.sh [SIZES...]     default 100000 1000000
#
# With BASE_CLI set to another build of vedaris-cli, its PDF of every size is
# compared with ours first: the files must be byte-identical but for the
# creation date. Both are written with QT_HASH_SEED=0: the writer puts its
# fonts in the file in the order of a hash, which otherwise changes from run
# to run of the same build. Builds the floor into bench/out/; expects build/vedaris-cli
# (VEDARIS_CLI names another). Documents are generated once into bench/out/
# (seed 1) and kept.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/paired.sh"
need_cli
src=${PDF_FLOOR_SRC:-$root/../shared/bench-floors/pdf_floor.cpp}
[ -f "$src" ] || src=/work/shared/bench-floors/pdf_floor.cpp
command -v pdfinfo >/dev/null || { echo "pdf_floor.sh: pdfinfo not found (Debian package \"poppler-utils\")" >&2; exit 1; }
mkdir -p "$out"
cd "$out"
floor=$out/pdf_floor
if [ ! -x "$floor" ] || [ "$src" -nt "$floor" ]; then
    # shellcheck disable=SC2046
    g++ -O2 -std=c++17 -fPIC "$src" -o "$floor" $(pkg-config --cflags --libs Qt6Gui)
fi
export QT_QPA_PLATFORM=offscreen

pages_of() { pdfinfo "$1" | awk '/^Pages:/ { print $2 }'; }
# The PDF with its creation date blanked.
undated() { LC_ALL=C sed -E 's/\(D:[0-9]{14}[^)]*\)/(D:DATE)/g' "$1"; }

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
printf '%-8s %6s %6s %15s %15s %8s %8s %6s %7s  %s\n' records pages floor "min/med s" "floor min/med s" "pages/s" "floor/s" ratio target verdict
for n in "${sizes[@]}"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "pdf_floor.sh: size \"$n\" is not a number" >&2; exit 2; }
    doc=pdf_$n.diplom
    [ -f "$doc" ] || python3 "$here/gen_document.py" "$n" "$doc" --seed 1 >&2
    [ -f "pdf_$n.tsv" ] || "$cli" --files "$files" show "$doc" >"pdf_$n.tsv" 2>/dev/null
    "$cli" --files "$files" pdf "$doc" "pdf_$n.pdf" >/dev/null 2>&1
    pages=$(pages_of "pdf_$n.pdf")
    if [ -n "${BASE_CLI:-}" ]; then
        QT_HASH_SEED=0 "$BASE_CLI" --files "$files" pdf "$doc" "pdf_base_$n.pdf" >/dev/null 2>&1
        QT_HASH_SEED=0 "$cli" --files "$files" pdf "$doc" "pdf_$n.pdf" >/dev/null 2>&1
        if cmp -s <(undated "pdf_base_$n.pdf") <(undated "pdf_$n.pdf"); then
            echo "pdf $n: byte-identical to $BASE_CLI but for the creation date ($pages pages)" >&2
        else
            echo "pdf $n: the PDF differs from $BASE_CLI's" >&2
            exit 1
        fi
        rm -f "pdf_base_$n.pdf"
    fi
    # The floor's rows a page: the nearest page count to ours.
    lines=$(wc -l <"pdf_$n.tsv")
    rows=$(( (lines + pages / 2) / pages ))
    [ "$rows" -ge 1 ] || rows=1
    "$floor" "pdf_$n.tsv" "floor_$n.pdf" "$rows" wrap >/dev/null 2>&1
    floor_pages=$(pages_of "floor_$n.pdf")
    paired pdf "'$cli' --files '$files' pdf '$doc' 'pdf_$n.pdf'" floor "'$floor' 'pdf_$n.tsv' 'floor_$n.pdf' $rows wrap"
    rate=$(awk -v p="$pages" -v s="$MED_A" 'BEGIN { printf "%.0f", p / s }')
    floor_rate=$(awk -v p="$floor_pages" -v s="$MED_B" 'BEGIN { printf "%.0f", p / s }')
    ratio=$(awk -v a="$rate" -v b="$floor_rate" 'BEGIN { printf "%.2f", b / a }')
    printf '%-8s %6s %6s %15s %15s %8s %8s %6s %7s  %s\n' "$n" "$pages" "$floor_pages" "$MIN_A/$MED_A" "$MIN_B/$MED_B" \
        "$rate" "$floor_rate" "$ratio" "<=1.0" "$(verdict "$ratio" 1.0)"
    echo "pdf $n: peak memory ${PEAK_A} KB, floor ${PEAK_B} KB" >&2
    rm -f "pdf_$n.pdf" "floor_$n.pdf"
done
