#!/usr/bin/env bash
# Two builds of vedaris-cli must write the same bytes: show, save (document,
# ".temp" copy, "Error.txt"), export, stats and merge, on the sample, the test
# fixtures and a generated document of RECORDS records (default 100000).
# Used when code moves without a change of behaviour.
#   bench/compare-outputs.sh BEFORE/vedaris-cli AFTER/vedaris-cli
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BEFORE=$(realpath "$1")
AFTER=$(realpath "$2")
RECORDS=${RECORDS:-100000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 bench/gen_document.py "$RECORDS" "$WORK/big.diplom" >/dev/null 2>&1

# Runs every command of one build in a folder of its own.
run() {
    local cli=$1 out=$2
    mkdir -p "$out"
    cp samples/Пример.diplom "$out/sample.diplom"
    cp "$WORK/big.diplom" "$out/big.diplom"
    cp tests/data/cli/legacy.kmFL tests/data/cli/merge_a.diplom tests/data/cli/merge_b.diplom "$out/"
    local files=(--files "$ROOT/Files")
    local map=(--map "Политехнический колледж № 7=9")
    cd "$out"
    for doc in sample big; do
        "$cli" "${files[@]}" show $doc.diplom >show-$doc.tsv 2>show-$doc.err; echo "show $doc: $?" >>codes
        "$cli" "${files[@]}" export $doc.diplom >/dev/null 2>export-$doc.err; echo "export $doc: $?" >>codes
        "$cli" "${files[@]}" stats $doc.diplom >/dev/null 2>stats-$doc.err; echo "stats $doc: $?" >>codes
        "$cli" "${files[@]}" save $doc.diplom >/dev/null 2>save-$doc.err; echo "save $doc: $?" >>codes
        [ -f Error.txt ] && mv Error.txt Error-$doc.txt
        "$cli" "${files[@]}" show Export_$doc.xml >show-export-$doc.tsv 2>/dev/null; echo "show export $doc: $?" >>codes
    done
    "$cli" "${files[@]}" "${map[@]}" show legacy.kmFL >show-legacy.tsv 2>/dev/null; echo "show legacy: $?" >>codes
    "$cli" "${files[@]}" merge Дубли merge_a.diplom merge_b.diplom >/dev/null 2>merge-dup.err; echo "merge dup: $?" >>codes
    [ -f Error.txt ] && mv Error.txt Error-merge.txt
    "$cli" "${files[@]}" "${map[@]}" merge Итог merge_a.diplom legacy.kmFL >/dev/null 2>merge.err; echo "merge: $?" >>codes
    "$cli" "${files[@]}" "${map[@]}" save legacy.kmFL >/dev/null 2>&1; echo "save legacy: $?" >>codes
    # Messages and reports name the folder of the run: compare them without it.
    LC_ALL=C sed -i "s|$out/||g" ./*.err ./*.txt
    # The statistics report is dated to the minute.
    LC_ALL=C sed -i -E 's/[0-9]{2}\.[0-9]{2}\.[0-9]{4} +[0-9]{1,2}:[0-9]{2}/DATE TIME/' ./_*.txt
    cd "$ROOT"
}
run "$BEFORE" "$WORK/before"
run "$AFTER" "$WORK/after"
(cd "$WORK/before" && find . -type f | sort) >"$WORK/list"
files=$(wc -l <"$WORK/list")
# The backups of earlier versions are a folder of their own, not an output of the commands.
if diff -r -x .vedaris-backup "$WORK/before" "$WORK/after" >"$WORK/diff"; then
    echo "compare-outputs: $files files byte-identical ($(du -sh "$WORK/after" | cut -f1) in all)"
else
    echo "compare-outputs: the outputs differ"
    head -n 40 "$WORK/diff"
    exit 1
fi
