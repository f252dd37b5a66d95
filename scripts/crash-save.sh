#!/usr/bin/env bash
# A power cut during a save: kills `vedaris-cli save` of a generated document
# (1M records unless RECORDS says otherwise) at random moments, ROUNDS times
# (default 20). After each kill the document must be whole, its old or its new
# content and never a mix or a truncation; the ".temp" copy absent or the old
# content; and the next open must work.
#   scripts/crash-save.sh [ROUNDS] [path/to/vedaris-cli]
set -uo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-20}
CLI=$(realpath "${2:-build/vedaris-cli}")
RECORDS=${RECORDS:-1000000}
FILES=(--files "$PWD/Files")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/ref" "$WORK/w"

python3 bench/gen_document.py "$RECORDS" "$WORK/old.diplom" >/dev/null 2>&1
old=$(sha1sum <"$WORK/old.diplom")
cp "$WORK/old.diplom" "$WORK/ref/doc.diplom"
start=$(date +%s%N)
(cd "$WORK/ref" && "$CLI" "${FILES[@]}" save doc.diplom >/dev/null 2>&1) || { echo "crash-save: the save itself fails"; exit 1; }
took=$((($(date +%s%N) - start) / 1000000))
new=$(sha1sum <"$WORK/ref/doc.diplom")
echo "crash-save: $RECORDS records, $(stat -c %s "$WORK/old.diplom") bytes, a whole save takes $took ms"

failed=0
counts=(0 0 0 0) # document old, document new, .temp absent, .temp old
strays=0
cp "$WORK/old.diplom" "$WORK/w/doc.diplom"
for round in $(seq 1 "$ROUNDS"); do
    # Every other round starts again from the old content without a ".temp",
    # so that the first save (which makes the copy) is cut too.
    if [ $((round % 2)) -eq 1 ]; then
        cp "$WORK/old.diplom" "$WORK/w/doc.diplom"
        rm -f "$WORK/w/doc.diplom.temp"
    fi
    # up to half as long again as a whole save: some kills come after the commit
    delay=$((RANDOM * (took + took / 2) / 32768))
    (cd "$WORK/w" && exec "$CLI" "${FILES[@]}" save doc.diplom >/dev/null 2>&1) &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null

    doc=$(sha1sum <"$WORK/w/doc.diplom")
    state="?"
    if [ "$doc" = "$old" ]; then state=old; counts[0]=$((counts[0] + 1))
    elif [ "$doc" = "$new" ]; then state=new; counts[1]=$((counts[1] + 1)); fi
    temp=absent
    if [ -e "$WORK/w/doc.diplom.temp" ]; then
        if [ "$(sha1sum <"$WORK/w/doc.diplom.temp")" = "$old" ]; then temp=old; counts[3]=$((counts[3] + 1)); else temp="?"; fi
    else
        counts[2]=$((counts[2] + 1))
    fi
    # A backup is the version the save replaced, whole: the old or the new
    # content, decompressed; one being made when the save was cut is a stray.
    backups=0
    backup=ok
    stray=0
    while IFS= read -r -d '' b; do
        case $(basename "$b") in
        .*.vedaris-tmp-*) stray=$((stray + 1)); continue ;;
        *.zst) sum=$(zstd -dcq "$b" 2>/dev/null | sha1sum) ;;
        *) sum=$(sha1sum <"$b") ;;
        esac
        backups=$((backups + 1))
        [ "$sum" = "$old" ] || [ "$sum" = "$new" ] || backup="?"
    done < <(find "$WORK/w/.vedaris-backup" -type f -print0 2>/dev/null)
    rm -rf "$WORK/w/.vedaris-backup"
    # A cut save may leave its unfinished temporary file; never the document.
    stray=$((stray + $(find "$WORK/w" -type f ! -name doc.diplom ! -name doc.diplom.temp ! -name Error.txt | wc -l)))
    strays=$((strays + stray))
    find "$WORK/w" -type f ! -name doc.diplom ! -name doc.diplom.temp ! -name Error.txt -delete
    opens=yes
    (cd "$WORK/w" && "$CLI" "${FILES[@]}" show doc.diplom >/dev/null 2>&1) || opens=no
    verdict=ok
    if [ "$state" = "?" ] || [ "$temp" = "?" ] || [ "$opens" = no ] || [ "$backup" = "?" ]; then verdict=FAIL; failed=1; fi
    printf '%-4s round %2d: killed after %5d ms; document %s, .temp %s, backups %d %s, opens %s, stray files %d\n' \
        "$verdict" "$round" "$delay" "$state" "$temp" "$backups" "$backup" "$opens" "$stray"
done
echo "crash-save: $ROUNDS kills; document old ${counts[0]}, new ${counts[1]}; .temp absent ${counts[2]}, old ${counts[3]}; stray temporary files $strays"
exit $failed
