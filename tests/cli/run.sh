#!/usr/bin/env bash
# Whole-program tests: vedaris-cli on the sample document and small fixtures,
# every written file compared byte for byte with its golden copy.
set -uo pipefail
CLI=$1
SRC=$2
GOLD=$SRC/tests/data/cli
FILES=(--files "$SRC/Files")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
passed=0
failed=0

check() { # name, then a command that must succeed
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name"
    fi
}
same() { cmp -s "$1" "$2" || { echo "  $1 differs from $2"; return 1; }; }
exits() { # expected exit code, then the command
    local want=$1
    shift
    "$@" >"$T/out" 2>"$T/err"
    local got=$?
    [ "$got" -eq "$want" ] || { echo "  exit $got, wanted $want: $*"; cat "$T/err"; return 1; }
}

cd "$T"
cp "$SRC/samples/Пример.diplom" sample.diplom

# show: the grid texts, re-coded, in file order; the duplicate pair in Error.txt.
check "show exits 0" exits 0 "$CLI" "${FILES[@]}" show sample.diplom
check "show prints the grid" same "$T/out" "$GOLD/sample.show.txt"
check "show names Error.txt" grep -qx "$T/Error.txt" "$T/err"
check "show writes the duplicate report" same Error.txt "$GOLD/sample.Error.txt"
check "show changes no document" same sample.diplom "$SRC/samples/Пример.diplom"

# save: cleaned and re-coded file, the .temp copy of the state before the first save.
check "save exits 0" exits 0 "$CLI" "${FILES[@]}" save sample.diplom
check "save prints the saved path" grep -qx "$T/sample.diplom" "$T/out"
check "save writes the cleaned document" same sample.diplom "$GOLD/sample.saved.diplom"
check "save keeps the first state" same sample.diplom.temp "$SRC/samples/Пример.diplom"
check "second save exits 0" exits 0 "$CLI" "${FILES[@]}" save sample.diplom
check "second save keeps .temp" same sample.diplom.temp "$SRC/samples/Пример.diplom"

# export and the exchange file read back.
check "export exits 0" exits 0 "$CLI" "${FILES[@]}" export sample.diplom
check "export writes the exchange file" same Export_sample.xml "$GOLD/sample.export.xml"
check "show of the exchange file" exits 0 "$CLI" "${FILES[@]}" show Export_sample.xml
check "exchange file reads back the grid" same "$T/out" "$GOLD/sample.saved.show.txt"

# stats: the form, all but the date line.
check "stats exits 0" exits 0 "$CLI" "${FILES[@]}" stats sample.diplom
iconv -f cp1251 -t utf-8 _sample.diplom.txt | sed "s|$T/||" | grep -av "^Дата составления отчета: " >stats.txt
check "stats writes the form" same stats.txt "$GOLD/sample.stats.txt"
check "stats dates the form" grep -aq "$(printf '\xc4\xe0\xf2\xe0')" _sample.diplom.txt

# legacy files: reconciliation by --map, or broken off without it.
cp "$GOLD/legacy.kmFL" legacy.kmFL
check "legacy without an answer is refused" exits 1 "$CLI" "${FILES[@]}" show legacy.kmFL
check "legacy refusal names the institution" grep -q "колледж № 7" "$T/err"
check "legacy show with --map" exits 0 "$CLI" "${FILES[@]}" --map "Политехнический колледж № 7=9" show legacy.kmFL
check "legacy grid" same "$T/out" "$GOLD/legacy.show.txt"
check "legacy save" exits 0 "$CLI" "${FILES[@]}" --map "Политехнический колледж № 7=9" save legacy.kmFL
check "legacy saved as .diplom" same legacy.diplom "$GOLD/legacy.saved.diplom"
check "legacy file kept as .temp" same legacy.kmFL.temp "$GOLD/legacy.kmFL"

# merge: refused with the report, or joined.
cp "$GOLD/merge_a.diplom" "$GOLD/merge_b.diplom" .
check "merge with duplicates exits 1" exits 1 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom merge_b.diplom
iconv -f cp1251 -t utf-8 Error.txt | sed "s|$T/||" >merge-report.txt
check "merge report layout" same merge-report.txt "$GOLD/merge.report.txt"
check "no result after duplicates" test ! -e Итог.diplom
check "merge of other sources" exits 0 "$CLI" "${FILES[@]}" --map "Политехнический колледж № 7=9" merge Итог merge_a.diplom legacy.diplom
check "merge result" same Итог.diplom "$GOLD/merge.result.diplom"
rm -f Итог.diplom
check "merge refuses one source" exits 1 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom
check "one source is named as the reason" grep -q "не менее двух файлов" "$T/err"
check "merge of a file with itself finds its records twice" exits 1 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom merge_a.diplom
check "no result of a file with itself" test ! -e Итог.diplom
check "the report names a file with itself" grep -q "Error.txt" "$T/err"
check "merge refuses a source as result" exits 1 "$CLI" "${FILES[@]}" merge merge_a merge_a.diplom merge_b.diplom

# usage and failures.
check "unknown command is a usage error" exits 2 "$CLI" frobnicate x
check "missing file fails" exits 1 "$CLI" "${FILES[@]}" show missing.diplom
check "other extensions are refused" exits 1 "$CLI" "${FILES[@]}" show stats.txt
mkdir empty
check "missing classifier fails" exits 1 "$CLI" --files empty show sample.diplom
check "missing classifier is named" grep -q "MEKOlevels.xml" "$T/err"
check "help exits 0" exits 0 "$CLI" --help
check "version exits 0" exits 0 "$CLI" --version
check "version is the project's" grep -qx "vedaris-cli $(sed -n 's/^project(Vedaris VERSION \([0-9.]*\).*/\1/p' "$SRC/CMakeLists.txt")" "$T/out"
check "unknown option is a usage error" exits 2 "$CLI" --bogus show sample.diplom
check "unknown option is named" grep -q "Неизвестный параметр --bogus" "$T/err"
check "an option after the command is the command's" exits 2 "$CLI" "${FILES[@]}" show sample.diplom --files x

# A duplicate report that cannot be written: the grid is shown, the command fails.
mkdir -p report/Error.txt/inside
cp "$SRC/samples/Пример.diplom" report/sample.diplom
check "unwritable report fails show" exits 1 bash -c 'cd report && exec "$@"' - "$CLI" "${FILES[@]}" show sample.diplom
check "the grid is shown all the same" same "$T/out" "$GOLD/sample.show.txt"
check "unwritable report is said" grep -q "Отчет о дубликатах не записан" "$T/err"

# The register in PDF and in Excel, beside the document or where named; nothing else comes out on stdout.
check "pdf exits 0" exits 0 "$CLI" "${FILES[@]}" pdf sample.diplom
check "pdf prints its path" grep -qx "$T/sample.pdf" "$T/out"
check "pdf is a PDF" bash -c 'head -c 5 sample.pdf | grep -q "%PDF-"'
check "xlsx to a named file exits 0" exits 0 "$CLI" "${FILES[@]}" xlsx sample.diplom Реестр.xlsx
check "xlsx prints its path" grep -qx "$T/Реестр.xlsx" "$T/out"
check "xlsx is a workbook" bash -c 'unzip -p Реестр.xlsx xl/workbook.xml | grep -q "Реестр"'
check "xlsx takes at most an output name" exits 2 "$CLI" "${FILES[@]}" xlsx sample.diplom a.xlsx b.xlsx

# Out of memory: tests/cli/oom.sh walks every command under memory limits.

echo "cli: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
