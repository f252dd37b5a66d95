#!/usr/bin/env bash
# Times `vedaris-cli xlsx` against the floor of its work: a libxlsxwriter
# program writing the same cells (the `show` output, 16 text cells a row, the
# date of issue as a date cell) in constant-memory mode, with no widths, no
# frozen header and no second sheet (../shared/bench-floors/xlsx_floor.c).
# The two run alternately RUNS times (default 5); the table gives min and
# median seconds of each, the ratio of the medians and the peak memory.
#
#   bench/xlsx_floor.sh [SIZES...]     default 100000 1000000
#
# Builds the floor into bench/out/; expects build/vedaris-cli (VEDARIS_CLI
# names another). Documents are generated once into bench/out/ (seed 1) and
# kept. A failing command fails the bench.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/paired.sh"
need_cli
src=${XLSX_FLOOR_SRC:-$root/../shared/bench-floors/xlsx_floor.c}
[ -f "$src" ] || src=/work/shared/bench-floors/xlsx_floor.c
pkg-config --exists xlsxwriter || { echo "xlsx_floor.sh: libxlsxwriter not found (Debian package \"libxlsxwriter-dev\")" >&2; exit 1; }
mkdir -p "$out"
cd "$out"
floor=$out/xlsx_floor
if [ ! -x "$floor" ] || [ "$src" -nt "$floor" ]; then
    # shellcheck disable=SC2046
    gcc -O2 "$src" -o "$floor" $(pkg-config --cflags --libs xlsxwriter)
fi

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000)
printf '%-8s %15s %15s %6s %9s %9s\n' records "min/med s" "floor min/med s" ratio "peak MB" "floor MB"
for n in "${sizes[@]}"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "xlsx_floor.sh: size \"$n\" is not a number" >&2; exit 2; }
    doc=pdf_$n.diplom
    [ -f "$doc" ] || python3 "$here/gen_document.py" "$n" "$doc" --seed 1 >&2
    [ -f "pdf_$n.tsv" ] || "$cli" --files "$files" show "$doc" >"pdf_$n.tsv" 2>/dev/null
    paired xlsx "'$cli' --files '$files' xlsx '$doc' 'xlsx_$n.xlsx'" floor "'$floor' 'pdf_$n.tsv' 'floor_$n.xlsx'"
    printf '%-8s %15s %15s %6s %9s %9s\n' "$n" "$MIN_A/$MED_A" "$MIN_B/$MED_B" "$RATIO" $((PEAK_A / 1024)) $((PEAK_B / 1024))
    rm -f "xlsx_$n.xlsx" "floor_$n.xlsx"
done
