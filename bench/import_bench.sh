#!/usr/bin/env bash
# The import of a graduates list into an empty document, against the floors
# of its work, on lists written from generated documents: each command and
# its baseline run alternately RUNS times (default 5); the table gives min and
# median of each and the ratio of the medians. A failing command fails the bench.
#
#   import          vedaris-cli import of the list into an empty document,
#                   the refused rows (the generator's repeated forms) passed
#                   over with --skip-refused, the document saved
#     against iconv -f utf-8 -t cp1251 of the list (its text into the
#                   document's encoding), and against show of the result
#   import memory   its peak memory against the list's size
#
#   bench/import_bench.sh [SIZES...]     default 100000 300000
#
# The list is the output of `show` of bench/out/doc_N.diplom (seed 1) under a
# header of the grid's 16 captions, tab-separated, as bench/out/list_N.csv.
# A list holds at most 5 000 000 cells, so 16 columns take at most 312 499
# rows: a list of a million graduates is refused whole before anything is read.
# Builds nothing (./scripts/build.sh first); VEDARIS_CLI names another binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/paired.sh"
need_cli
command -v iconv >/dev/null || { echo "import_bench.sh: iconv not found" >&2; exit 1; }

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 300000)
mkdir -p "$out"
cd "$out"

captions='Рег.номер	Уровень	Документ	Фамилия	Имя	Отчество	Пост.	Оконч.	Дата вруч.	Серия	Номер	Личн.номер	Специальность	Специализация	Квалификация	Учебное заведение'

printf '%-8s %-15s %-13s %15s %15s %7s\n' rows command baseline "min/med s" "base min/med s" ratio
row() { # rows command baseline
    printf '%-8s %-15s %-13s %15s %15s %7s\n' "$1" "$2" "$3" "$MIN_A/$MED_A" "$MIN_B/$MED_B" "$RATIO"
}
for n in "${sizes[@]}"; do
    [[ $n =~ ^[0-9]+$ ]] || { echo "import_bench.sh: size \"$n\" is not a number" >&2; exit 2; }
    doc=doc_$n.diplom
    list=list_$n.csv
    target=import_$n.diplom
    [ -f "$doc" ] || python3 "$here/gen_document.py" "$n" "$doc" --seed 1 >&2
    if [ ! -s "$list" ]; then
        { printf '%s\n' "$captions"; "$cli" --files "$files" show "$doc"; } >"$list.part" 2>/dev/null
        mv "$list.part" "$list"
    fi
    cat "$list" >/dev/null # into the page cache
    # Every run starts from the same empty document: no copy of it, no backups.
    import="rm -rf '$target.temp' .vedaris-backup && : >'$target' && '$cli' --files '$files' import '$target' '$list' --skip-refused"
    paired import "$import" iconv "iconv -f utf-8 -t cp1251 '$list'"
    row "$n" import "iconv"
    peak=$PEAK_A
    # The import must have added the list's accepted rows, not failed quietly.
    added=$("$cli" --files "$files" show "$target" 2>/dev/null | wc -l)
    [ "$added" -gt $((n * 99 / 100)) ] || { echo "import_bench.sh: only $added of $n rows imported" >&2; exit 1; }
    paired import "$import" show "'$cli' --files '$files' show '$target'"
    row "$n" import "show result"
    bytes=$(stat -c %s "$list")
    RATIO=$(awk -v p="$peak" -v b="$bytes" 'BEGIN { printf "%.2f", p * 1024 / b }')
    printf '%-8s %-15s %-13s %15s %15s %7s\n' "$n" "import memory" "list size" "$((peak / 1024)) MB" \
        "$((bytes / 1048576)) MB" "$RATIO"
    echo "$n: $added of $n rows added" >&2
done
