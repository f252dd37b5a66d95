#!/usr/bin/env bash
# Every writer of vedaris-cli on a full disk and on a read-only one: a 2 MB
# tmpfs holds the files, the rest of it is filled, then save, export, stats,
# xlsx, merge and the duplicate report are tried on small and large documents. Each
# must end with exit code 1 and a message giving the system's reason, and
# leave the files that were there byte for byte as they were. Needs root (mount).
#   scripts/full-disk.sh [path/to/vedaris-cli]
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
CLI=$(realpath "${1:-build/vedaris-cli}")
FILES=(--files "$ROOT/Files")
WORK=$(mktemp -d)
DISK=$WORK/disk
mkdir -p "$DISK"
mount -t tmpfs -o size=2m tmpfs "$DISK" || { echo "full-disk: cannot mount a tmpfs (root needed)"; exit 2; }
trap 'umount "$DISK/.vedaris-backup" 2>/dev/null; umount "$DISK" 2>/dev/null; rm -rf "$WORK"' EXIT
# Both have duplicates, so that every command writes "Error.txt" too.
python3 bench/gen_document.py 40 "$WORK/small.diplom" >/dev/null 2>&1
tail -n 1 "$WORK/small.diplom" >>"$WORK/small.diplom"
python3 bench/gen_document.py 6000 "$WORK/large.diplom" >/dev/null 2>&1 # about 0.9 MB
passed=0
failed=0

# sums of every file on the disk but the filler
sums() { (cd "$DISK" && find . -type f ! -name filler -print0 | sort -z | xargs -0r sha1sum); }
fill() { head -c 3000000 /dev/zero >"$DISK/filler" 2>/dev/null; sync; }
# name, expected reason, then the command run in the disk folder
attempt() {
    local name=$1 reason=$2
    shift 2
    local before after rc
    before=$(sums)
    (cd "$DISK" && "$@") >"$WORK/out" 2>"$WORK/err"
    rc=$?
    after=$(sums)
    local why=()
    [ "$rc" -eq 1 ] || why+=("exit $rc")
    grep -qF "$reason" "$WORK/err" || why+=("no \"$reason\" in the message")
    ! grep -qE '^\[(ERROR|WARNING)\]' "$WORK/err" || why+=("a library's own lines on stderr")
    [ "$before" = "$after" ] || why+=("files changed: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | tr '\n' ' ')")
    if [ ${#why[@]} -eq 0 ]; then
        passed=$((passed + 1))
        printf 'ok    %-40s %s\n' "$name" "$(grep -F "$reason" "$WORK/err" | head -n 1 | sed "s|$DISK/||")"
    else
        failed=$((failed + 1))
        printf 'FAIL  %-44s %s\n' "$name" "${why[*]}"
        sed 's/^/      /' "$WORK/err"
    fi
}
# a fresh disk with the given document as doc.diplom, filled to the brim
fresh() {
    rm -rf "${DISK:?}"/* 2>/dev/null
    cp "$WORK/$1.diplom" "$DISK/doc.diplom"
    [ "${2:-}" = "saved" ] && cp "$DISK/doc.diplom" "$DISK/doc.diplom.temp"
    [ "${2:-}" = "reports" ] && { echo "old export" >"$DISK/Export_doc.xml"; echo "old stats" >"$DISK/_doc.diplom.txt"; echo "old report" >"$DISK/Error.txt"; }
    fill
}
NOSPACE='": No space left on device'
# Settings that keep no backups, so that the document's own writer meets the full disk.
NOBACKUP=$WORK/nobackup
mkdir -p "$NOBACKUP/vedaris"
printf '[General]\nBackupCount=0\n' >"$NOBACKUP/vedaris/vedaris.conf"
for size in small large; do
    fresh $size;         attempt "save of a $size document, first save" "doc.diplom.temp" "$CLI" "${FILES[@]}" save doc.diplom
    # The compressed backup takes room too: on a full disk it is the first to meet it.
    fresh $size saved;   attempt "save of a $size document, with a backup" ".diplom.zst\" (No space left on device)." "$CLI" "${FILES[@]}" save doc.diplom
    fresh $size saved;   attempt "save of a $size document, later save" "doc.diplom$NOSPACE" env XDG_CONFIG_HOME="$NOBACKUP" "$CLI" "${FILES[@]}" save doc.diplom
    fresh $size reports; attempt "export of a $size document" "Export_doc.xml$NOSPACE" "$CLI" "${FILES[@]}" export doc.diplom
    fresh $size reports; attempt "stats of a $size document" "_doc.diplom.txt$NOSPACE" "$CLI" "${FILES[@]}" stats doc.diplom
    fresh $size reports; attempt "duplicate report of a $size document" "Error.txt$NOSPACE" "$CLI" "${FILES[@]}" show doc.diplom
    fresh $size reports; attempt "xlsx of a $size document" 'Не удалось записать файл Excel "'"$DISK"'/doc.xlsx": No space left on device' "$CLI" "${FILES[@]}" xlsx doc.diplom
done
# The workbook's rows wait in the temporary folder: when that is full, the
# workbook is not written short of them.
rm -rf "${DISK:?}"/*
fill
rm -f "$WORK/doc.xlsx"
attempt "xlsx with a full temporary folder" '(временная папка "'"$DISK"'"): No space left on device' \
    env TMPDIR="$DISK" "$CLI" "${FILES[@]}" xlsx "$WORK/large.diplom" "$WORK/doc.xlsx"
[ ! -e "$WORK/doc.xlsx" ] || { failed=$((failed + 1)); echo "FAIL  a workbook short of its rows was written"; }
# merge: two sources that join (the result is written) and two that do not (the report is)
rm -rf "${DISK:?}"/*
cp tests/data/cli/merge_a.diplom tests/data/cli/legacy.kmFL "$DISK/"
fill
attempt "merge result" "Итог.diplom$NOSPACE" "$CLI" "${FILES[@]}" --map "Политехнический колледж № 7=9" merge Итог merge_a.diplom legacy.kmFL
rm -rf "${DISK:?}"/*
cp tests/data/cli/merge_a.diplom tests/data/cli/merge_b.diplom "$DISK/"
echo "old report" >"$DISK/Error.txt"
fill
attempt "merge duplicate report" "Error.txt$NOSPACE" "$CLI" "${FILES[@]}" merge Итог merge_a.diplom merge_b.diplom

# The backups on a disk of their own that is full: the backup that cannot be
# written says why.
fresh large saved
mkdir "$DISK/.vedaris-backup"
mount -t tmpfs -o size=64k tmpfs "$DISK/.vedaris-backup"
head -c 1000000 /dev/zero >"$DISK/.vedaris-backup/filler" 2>/dev/null
attempt "save with its backups on a full disk" "No space left on device)." "$CLI" "${FILES[@]}" save doc.diplom
umount "$DISK/.vedaris-backup"

# read-only: root ignores permissions, a read-only mount it does not
fresh large saved
rm -f "$DISK/filler"
mount -o remount,ro "$DISK"
attempt "save into a read-only folder, its backup" 'Read-only file system).' "$CLI" "${FILES[@]}" save doc.diplom
attempt "save into a read-only folder" 'doc.diplom": Read-only file system' env XDG_CONFIG_HOME="$NOBACKUP" "$CLI" "${FILES[@]}" save doc.diplom
attempt "export into a read-only folder" 'Export_doc.xml": Read-only file system' "$CLI" "${FILES[@]}" export doc.diplom
mount -o remount,rw "$DISK"

echo "full-disk: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
