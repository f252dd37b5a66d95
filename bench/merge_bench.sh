#!/usr/bin/env bash
# Times `vedaris-cli merge` of 10 files x 100k records and of 1000 files x 1k
# records against the floor `cut | sort | uniq -d` over the same document keys
# (type, series, number, institution), paired and repeated (RUNS, default 5),
# with the merge's peak memory. Target: merge <= 0.7x the floor.
#
#   bench/merge_bench.sh          (expects build/vedaris-cli; writes into bench/out/)
set -euo pipefail
cd "$(dirname "$0")/.."
CLI=${VEDARIS_CLI:-$PWD/build/vedaris-cli}
[ -x "$CLI" ] || { echo "build/vedaris-cli is missing: run ./scripts/build.sh first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian package time)" >&2; exit 1; }
FILES=$PWD/Files
OUT=$PWD/bench/out

make_set() { # folder, files, records per file, clean (no document twice)
    local dir=$OUT/$1 count=$2 size=$3 clean=$4
    [ -f "$dir/done" ] && return
    mkdir -p "$dir"
    /usr/bin/python3 - "$dir" "$count" "$size" "$clean" <<'PY'
import sys
from pathlib import Path
sys.path.insert(0, str(Path("bench").resolve()))
import gen_document as g
folder, count, size, clean = Path(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"


if clean:
    g.REPEATED_FORM = 0
for k in range(count):
    seed = 10_000 + k
    gen = g.NumberedFrom(seed, 100_000 + k * (8_000_000 // count)) if clean else g.Generator(seed)
    gen.write(size, str(folder / ("src_%04d.diplom" % k)))
PY
    touch "$dir/done"
}

. bench/paired.sh

printf '%-18s %8s %15s %15s %7s %7s  %s   %s\n' set "data MB" "merge min/med s" "floor min/med s" ratio target verdict "peak MB"
# "refused": the sources repeat forms, the merge writes its report and exits 1;
# "written": no document twice, the merge writes the result.
for set in "merge10-refused 10 100000 0" "merge10-written 10 100000 1" "merge1000-refused 1000 1000 0" "merge1000-written 1000 1000 1"; do
    read -r name count size clean <<<"$set"
    make_set "$name" "$count" "$size" "$clean"
    dir=$OUT/$name
    mb=$(du -sm "$dir" | cut -f1)
    expected=0
    [ "$clean" = 1 ] || expected=1
    # The floor: the same key fields cut out of every record, sorted, repeats listed.
    floor="cd '$dir' && cat src_*.diplom | cut -d \$'\x0f' -f3,10,11,16 | LC_ALL=C sort | uniq -d"
    merge="cd '$dir' && rm -f Итог.diplom Error.txt && { '$CLI' --files '$FILES' merge Итог src_*.diplom; rc=\$?; [ \$rc -eq $expected ]; }"
    paired merge "$merge" floor "$floor"
    printf '%-18s %8s %15s %15s %7s %7s  %s   %s\n' "$name" "$mb" "$MIN_A/$MED_A" "$MIN_B/$MED_B" "$RATIO" "<=0.7" \
        "$(verdict "$RATIO" 0.7)" "$((PEAK_A / 1024))"
done
