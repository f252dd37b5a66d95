#!/usr/bin/env bash
# An Excel export killed at any moment leaves the workbook that was there
# whole and at most its own hidden temporary, which the next export into that
# folder removes, whatever workbook it writes.
#   tests/cli/kill-xlsx.sh path/to/vedaris-cli SOURCE_DIR [ROUNDS]
set -uo pipefail
CLI=$(realpath "$1")
SRC=$(realpath "$2")
ROUNDS=${3:-6}
FILES=(--files "$SRC/Files")
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cd "$T"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
leftovers() { find . -maxdepth 1 -name '.*.xlsx.*' | sort; }

python3 "$SRC/bench/gen_document.py" 50000 doc.diplom >/dev/null 2>&1
start=$(date +%s%N)
"$CLI" "${FILES[@]}" xlsx doc.diplom >/dev/null 2>&1 || { echo "FAIL: the export itself fails"; exit 1; }
took=$((($(date +%s%N) - start) / 1000000))
left=0
for round in $(seq 1 "$ROUNDS"); do
    # Spread over the whole export; every third round writes another workbook,
    # whose leftover the export of doc.xlsx must remove as well.
    delay=$((took * (2 * round - 1) / (2 * ROUNDS)))
    output=doc.xlsx
    [ $((round % 3)) -eq 0 ] && output=other.xlsx
    "$CLI" "${FILES[@]}" xlsx doc.diplom "$output" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    stray=$(leftovers)
    [ -n "$stray" ] && left=$((left + 1))
    unzip -tq doc.xlsx >/dev/null 2>&1 || fail "round $round: doc.xlsx is not a whole workbook after the kill"
    [ "$(echo "$stray" | grep -c .)" -le 1 ] || fail "round $round: more than one temporary: $stray"
    "$CLI" "${FILES[@]}" xlsx doc.diplom >/dev/null 2>"$T/err" || fail "round $round: the next export fails: $(cat "$T/err")"
    [ -z "$(leftovers)" ] || fail "round $round: the next export leaves $(leftovers)"
    printf 'round %d: killed after %4d ms, temporary left: %s\n' "$round" "$delay" "${stray:-none}"
done
# Without a kill leaving a temporary behind, the rounds showed nothing.
[ "$left" -ge 1 ] || fail "no kill left a temporary; the export of $took ms was cut too early or too late"
echo "kill-xlsx: export of $took ms killed $ROUNDS times, $left left a temporary, all removed by the next export"
exit $failed
