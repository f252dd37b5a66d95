#!/usr/bin/env bash
# Times `vedaris-cli merge` of 10 files x 100k records and of 1000 files x 1k
# records beside the baseline `sort | uniq -d` over the same document keys
# (type, series, number, institution), with peak memory from /usr/bin/time -v.
# Target: merge within 3x the baseline; memory bounded by the keys, not the records.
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


class Clean(g.Generator):
    """Numbers its forms in a range of its own, so no document is in two sources."""

    def __init__(self, seed, start):
        super().__init__(seed)
        self.start = start

    def next_number(self, series):
        n = self.numbers.get(series, self.start)
        self.numbers[series] = n + 1
        return "%07d" % n


if clean:
    g.REPEATED_FORM = 0
for k in range(count):
    seed = 10_000 + k
    gen = Clean(seed, 100_000 + k * (8_000_000 // count)) if clean else g.Generator(seed)
    gen.write(size, str(folder / ("src_%04d.diplom" % k)))
PY
    touch "$dir/done"
}

measure() { # label, command...
    local label=$1
    shift
    /usr/bin/time -v "$@" >"$OUT/$label.out" 2>"$OUT/$label.time" || true
    local s kb
    s=$(awk -F': ' '/Elapsed \(wall clock\)/ {split($2, t, ":"); print (t[1] * 60) + t[2]}' "$OUT/$label.time")
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$OUT/$label.time")
    echo "$s $kb"
}

printf '%-16s %10s %12s %10s %10s %8s %12s\n' set "data MB" "baseline s" "merge s" ratio "peak MB" "peak/data"
# "refused": the sources repeat forms, the merge writes its report; "written":
# no document twice, the merge writes the result.
for set in "merge10-refused 10 100000 0" "merge10-written 10 100000 1" "merge1000-refused 1000 1000 0" "merge1000-written 1000 1000 1"; do
    read -r name count size clean <<<"$set"
    make_set "$name" "$count" "$size" "$clean"
    dir=$OUT/$name
    mb=$(du -sm "$dir" | cut -f1)
    # The baseline: the same keys cut out of every record, sorted, repeats listed.
    read -r base _ < <(measure "${name}_baseline" bash -c \
        "cd '$dir' && cat src_*.diplom | iconv -f cp1251 -t utf-8 | awk -F '\x0f' 'NF >= 16 {print \$3 \"\x0f\" \$10 \"\x0f\" \$11 \"\x0f\" \$16}' | LC_ALL=C sort | uniq -d >/dev/null")
    rm -f "$dir/Итог.diplom" "$dir/Error.txt"
    read -r took kb < <(cd "$dir" && measure "${name}_merge" "$CLI" --files "$FILES" merge Итог src_*.diplom)
    awk -v n="$name" -v mb="$mb" -v b="$base" -v t="$took" -v kb="$kb" \
        'BEGIN { printf "%-16s %10d %12.2f %10.2f %10.2f %8.0f %12.2f\n", n, mb, b, t, t / b, kb / 1024, kb / 1024 / mb }'
done
