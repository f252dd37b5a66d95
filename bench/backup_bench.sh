#!/usr/bin/env bash
# Times `vedaris-cli save` of a generated document with ten backups kept
# (compressed while the save writes) against the same save keeping none, and
# against the save of an older build (OLD_CLI) that kept its backups as plain
# second names of the replaced file, paired and repeated (RUNS, default 5).
# Each folder holds its ten backups before the timing, so every timed save
# also prunes one. Gives the size of a backup against the document's.
# Targets: save <= 1.1x the older build's, each backup <= 0.3x the document.
#
#   OLD_CLI=/path/to/old/vedaris-cli bench/backup_bench.sh [RECORDS]   (default 1000000)
#
# Builds nothing (./scripts/build.sh first); VEDARIS_CLI names another binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/paired.sh"
need_cli
old=${OLD_CLI:-}
[ -z "$old" ] || [ -x "$old" ] || { echo "backup_bench.sh: OLD_CLI $old is not a program" >&2; exit 1; }

n=${1:-1000000}
[[ $n =~ ^[0-9]+$ ]] || { echo "backup_bench.sh: size \"$n\" is not a number" >&2; exit 2; }
mkdir -p "$out"
doc=$out/doc_$n.diplom
[ -f "$doc" ] || python3 "$here/gen_document.py" "$n" "$doc" --seed 1 >&2

# A folder of its own for each way of saving: the document, its settings, its backups.
setup() { # name, backups kept
    local dir=$out/backup_$1
    rm -rf "$dir"
    mkdir -p "$dir/config/vedaris"
    printf '[General]\nBackupCount=%s\n' "$2" >"$dir/config/vedaris/vedaris.conf"
    cp "$doc" "$dir/d.diplom"
}
save() { # name, cli
    echo "cd '$out/backup_$1' && XDG_CONFIG_HOME='$out/backup_$1/config' '$2' --files '$files' save d.diplom"
}
setup compressed 10
setup none 0
fill() { for ((k = 0; k < 11; ++k)); do bash -c "$1" >/dev/null 2>&1; done; } # ten backups, and the first save's cleaning done
fill "$(save compressed "$cli")"
fill "$(save none "$cli")"
if [ -n "$old" ]; then
    setup plain 10
    fill "$(save plain "$old")"
fi
cat "$doc" >/dev/null

printf '%-8s %-26s %-22s %15s %15s %7s %7s  %s\n' records command baseline "min/med s" "base min/med s" ratio target verdict
row() { # command baseline target(empty: none)
    local v=""
    [ -z "$3" ] || v=$(verdict "$RATIO" "$3")
    printf '%-8s %-26s %-22s %15s %15s %7s %7s  %s\n' "$n" "$1" "$2" "$MIN_A/$MED_A" "$MIN_B/$MED_B" "$RATIO" "${3:+<=$3}" "$v"
}
if [ -n "$old" ]; then
    paired save "$(save compressed "$cli")" old "$(save plain "$old")"
    row "save, 10 kept compressed" "older build, 10 plain" 1.1
    printf '%-8s %-26s %-22s %15s %15s\n' "$n" "  peak memory" "" "$((PEAK_A / 1024)) MB" "$((PEAK_B / 1024)) MB"
fi
paired save "$(save compressed "$cli")" none "$(save none "$cli")"
row "save, 10 kept compressed" "save, none kept" ""

bytes=$(stat -c %s "$out/backup_compressed/d.diplom")
newest=$(ls "$out/backup_compressed/.vedaris-backup/"*.diplom.zst | sort | tail -n 1)
kept=$(ls "$out/backup_compressed/.vedaris-backup/" | grep -c '\.diplom\.zst$' || true)
RATIO=$(awk -v a="$(stat -c %s "$newest")" -v b="$bytes" 'BEGIN { printf "%.3f", a / b }')
printf '%-8s %-26s %-22s %15s %15s %7s %7s  %s\n' "$n" "backup size ($kept kept)" "document size" \
    "$(($(stat -c %s "$newest") / 1048576)) MB" "$((bytes / 1048576)) MB" "$RATIO" "<=0.3" "$(verdict "$RATIO" 0.3)"
if [ -n "$old" ]; then
    plain_total=$(du -sm --apparent-size "$out/backup_plain/.vedaris-backup" | cut -f1)
    total=$(du -sm --apparent-size "$out/backup_compressed/.vedaris-backup" | cut -f1)
    printf '%-8s %-26s %-22s %15s %15s\n' "$n" "backup folder" "older build's folder" "$total MB" "$plain_total MB"
fi
