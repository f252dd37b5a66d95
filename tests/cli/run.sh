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
check "merge over an earlier result" exits 0 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom legacy.diplom
check "the earlier result is kept" same Итог.diplom.temp "$GOLD/merge.result.diplom"
check "the earlier result's copy is said" grep -qx "Прежний файл \"$T/Итог.diplom\" сохранен как \"$T/Итог.diplom.temp\"." "$T/err"
rm Итог.diplom.temp

# check: every record judged as the record editor would; the files, Error.txt
# and the folder stay as they were; exit 1 when a record fails.
SEP=$(printf '\x0f')
REC=$(sed -n 4p "$SRC/samples/Пример.diplom" | tr -d '\r') # record 101, which passes
with() { # record, then field numbers (1-based) and UTF-8 values: the record with them
    local r=$1
    shift
    while [ $# -gt 0 ]; do
        r=$(V=$(printf '%s' "$2" | iconv -f utf-8 -t cp1251) awk -F"$SEP" -v OFS="$SEP" -v n="$1" \
            '{ $n = ENVIRON["V"]; print }' <<<"$r")
        shift 2
    done
    printf '%s' "$r"
}
document() { # file, then record lines
    local file=$1
    shift
    { sed -n 1p "$SRC/samples/Пример.diplom"; printf '%s\r\n' "$@"; } >"$file"
}
mkdir check && cd check
cp "$SRC/samples/Пример.diplom" sample.diplom
echo old >Error.txt
find . -printf "%p %s %T@\n" | sort >../before.txt
check "check of the sample exits 1" exits 1 "$CLI" "${FILES[@]}" check sample.diplom
printf 'sample.diplom\t%s\t%s\tНомер документа об образовании\tДокумент такого типа с таким номером и серией уже присутствует в списке\n' \
    116 "Савицкая Кристина Петровна" 119 "Мартинкевич Петр Леонидович" >../want.txt
check "check lists both records of the duplicate pair" same "$T/out" ../want.txt
find . -printf "%p %s %T@\n" | sort >../after.txt
check "check changes no file and writes none" same ../after.txt ../before.txt
check "check keeps the document" same sample.diplom "$SRC/samples/Пример.diplom"

document good.diplom "$(with "$REC" 1 1)" "$(with "$REC" 1 2 11 0842634)"
check "check of a good document exits 0" exits 0 "$CLI" "${FILES[@]}" check good.diplom
check "check of a good document prints nothing" [ ! -s "$T/out" ]
document bad.diplom "$(with "$REC" 1 А1 11 12)" "$(with "$REC" 1 "$(printf 'Б\\2\tx')" 11 0842635 16 99999)" \
    "$(with "$REC" 1 3 9 31.02.2001)" "$(with "$REC" 1 4 11 0842636)"
check "check of a bad document exits 1" exits 1 "$CLI" "${FILES[@]}" check bad.diplom
{
    printf 'bad.diplom\tА1\tНикитина Диана Александровна\tНомер документа об образовании\tНомер документа слишком короткий!\n'
    printf 'bad.diplom\tБ\\\\2\\tx\tНикитина Диана Александровна\tУчреждение образования\tУчреждения образования с кодом "99999" нет в классификаторе.\n'
    printf 'bad.diplom\t3\tНикитина Диана Александровна\tДата выдачи документа\tДата выдачи документа "31.02.2001" указана неверно. Введите день, месяц и год полностью, например 15.07.2025 или 15072025.\n'
} >../want.txt
check "check prints a line a failing record, escaped as show" same "$T/out" ../want.txt
# Several files are one list: a number that differs by its leading zero is the same document.
document a.diplom "$(with "$REC" 1 1)"
document b.diplom "$(with "$REC" 1 7 11 842633)"
check "check of one file of the pair exits 0" exits 0 "$CLI" "${FILES[@]}" check a.diplom
check "check of both files exits 1" exits 1 "$CLI" "${FILES[@]}" check a.diplom b.diplom
check "check names the file of each of the pair" [ "$(cut -f1,2 "$T/out" | tr '\t\n' ':,')" = "a.diplom:1,b.diplom:7," ]
check "check without a file is a usage error" exits 2 "$CLI" "${FILES[@]}" check
check "check of a missing file exits 1" exits 1 "$CLI" "${FILES[@]}" check missing.diplom a.diplom
check "check of a missing file prints no record" [ ! -s "$T/out" ]
cd "$T"
rm -f Итог.diplom
check "merge refuses one source" exits 1 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom
check "one source is named as the reason" grep -q "не менее двух файлов" "$T/err"
# A file merged with itself is refused by name, before its records are read twice.
rm -f Error.txt
check "merge of a file with itself is refused" exits 1 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom ./merge_a.diplom
check "no result of a file with itself" test ! -e Итог.diplom
check "the file given twice is named" grep -qx "Файл «$T/merge_a.diplom» указан для объединения дважды; укажите каждый файл один раз." "$T/err"
check "no report of a file with itself" test ! -e Error.txt
check "merge refuses a source as result" exits 1 "$CLI" "${FILES[@]}" merge merge_a merge_a.diplom merge_b.diplom
# A source the merge does not read is refused by name; nothing is written, not even the report.
rm -f Error.txt
cp merge_b.diplom small.txt
check "merge refuses a text source" exits 1 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom small.txt
check "the text source is named" grep -q "small.txt\" не является документом Ведарис" "$T/err"
check "merge refuses an exchange source" exits 1 "$CLI" "${FILES[@]}" merge Итог merge_a.diplom Export_sample.xml
check "the exchange source is named" grep -q "Export_sample.xml\" — файл обмена XML" "$T/err"
check "no result of a refused source" test ! -e Итог.diplom
check "no report of a refused source" test ! -e Error.txt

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
check "unknown option is named" grep -qx "Неизвестный параметр «--bogus»." "$T/err"
check "an option after the command is an option" exits 1 "$CLI" show sample.diplom --files empty
check "the option after the command is taken" grep -q "empty/MEKOlevels.xml" "$T/err"

# An unknown option, wherever it stands, is named first and stops the command
# before anything is written.
while IFS='|' read -r args name; do
    check "unknown option exits 2: $args" exits 2 "$CLI" "${FILES[@]}" $args
    check "unknown option is named: $args" bash -c 'head -1 "$1" | grep -qx "$2"' - "$T/err" "Неизвестный параметр «$name»."
done <<'END'
--bogus show sample.diplom|--bogus
show --bogus sample.diplom|--bogus
show sample.diplom --bogus|--bogus
pdf sample.diplom --bogus|--bogus
export sample.diplom -x|-x
stats --bogus=1 sample.diplom|--bogus
END
check "an unknown option is no file name" test ! -e --bogus -a ! -e --bogus.pdf

# "--" ends the options: a file whose name begins with "-".
cp "$SRC/samples/Пример.diplom" ./-dash.diplom
check "a document named with - after --" exits 0 "$CLI" "${FILES[@]}" show -- -dash.diplom
check "that document is shown" same "$T/out" "$GOLD/sample.show.txt"
check "an output named with - after --" exits 0 "$CLI" "${FILES[@]}" xlsx sample.diplom -- --out
check "that output gets its extension" grep -qx "$T/--out.xlsx" "$T/out"

# The wrong number of files names the command's usage.
while IFS='|' read -r args usage; do
    check "wrong files exit 2: $args" exits 2 "$CLI" "${FILES[@]}" $args
    check "wrong files name the usage: $args" grep -qxF "Использование: vedaris-cli [ПАРАМЕТРЫ] [--] $usage" "$T/err"
done <<'END'
show|show ФАЙЛ
show sample.diplom sample.diplom|show ФАЙЛ
save|save ФАЙЛ
export a b|export ФАЙЛ
stats|stats ФАЙЛ
pdf|pdf ФАЙЛ [ВЫХОД.pdf]
xlsx a b c|xlsx ФАЙЛ [ВЫХОД.xlsx]
merge Итог|merge ИТОГ ФАЙЛ1 ФАЙЛ2 ...
END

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

# No output replaces what the command reads, a copy of it or another register:
# refused with the file named, exit 1, every file as it was.
mkdir guard
(
    cd guard || exit 1
    for f in d h s a b other; do cp "$SRC/samples/Пример.diplom" $f.diplom; done
    cp d.diplom d.diplom.temp
    ln -s d.diplom sym.pdf
    ln d.diplom hard.pdf
    ln h.diplom Export_h.xml
    ln s.diplom _s.diplom.txt
    ln -s a.diplom R.diplom
    ln -s other.diplom Q.diplom
)
guarded() { (cd "$T/guard" && md5sum -- * | sort); }
guarded >guard.before
while IFS='|' read -r args message; do
    check "refused: $args" exits 1 bash -c 'cd guard && exec "$@"' - "$CLI" "${FILES[@]}" $args
    check "refusal said: $args" grep -q "$message" "$T/err"
    check "nothing out: $args" test ! -s "$T/out"
    guarded >guard.after
    check "every file as it was: $args" same guard.after guard.before
done <<'END'
pdf d.diplom d.diplom|^Файл «.*/guard/d.diplom» — исходный документ; выберите другое имя для PDF.$
xlsx d.diplom d.diplom|^Файл «.*/guard/d.diplom» — исходный документ; выберите другое имя для книги Excel.$
pdf d.diplom d.diplom.temp|^Файл «.*/guard/d.diplom.temp» — копия документа; выберите другое имя для PDF.$
pdf d.diplom other.diplom|^Файл «.*/guard/other.diplom» — документ; выберите другое имя для PDF.$
xlsx d.diplom Export_d.xml|^Файл «.*/guard/Export_d.xml» — документ; выберите другое имя для книги Excel.$
pdf d.diplom x.KMFL|^Файл «.*/guard/x.KMFL» — документ; выберите другое имя для PDF.$
pdf d.diplom sym|^Файл «.*/guard/sym.pdf» — тот же файл, что и документ «.*/guard/d.diplom»; выберите
pdf d.diplom hard.pdf|^Файл «.*/guard/hard.pdf» — тот же файл, что и документ «.*/guard/d.diplom»; выберите
export h.diplom|^Файл «.*/guard/Export_h.xml» — тот же файл, что и документ «.*/guard/h.diplom»; файл обмена не записан.$
stats s.diplom|^Файл «.*/guard/_s.diplom.txt» — тот же файл, что и документ «.*/guard/s.diplom»; отчет не записан.$
merge R a.diplom b.diplom|^Укажите имя файла, отличное от имени файла-источника...$
merge Q a.diplom b.diplom|^Файл «.*/guard/Q.diplom» — ссылка на документ «.*/guard/other.diplom»; файлы не объединены: укажите другое имя результирующего файла.$
END
check "an output without its extension gets it" exits 0 bash -c 'cd guard && exec "$@"' - "$CLI" "${FILES[@]}" pdf d.diplom Реестр
check "the PDF's path is printed" grep -qx "$T/guard/Реестр.pdf" "$T/out"
check "the PDF is written" bash -c 'head -c 5 guard/Реестр.pdf | grep -q "%PDF-"'
check "an extension in capitals is kept" exits 0 bash -c 'cd guard && exec "$@"' - "$CLI" "${FILES[@]}" xlsx d.diplom Книга.XLSX
check "the workbook's path is printed" grep -qx "$T/guard/Книга.XLSX" "$T/out"
cp guard/d.diplom guard/Export_d.xml
check "the export replaces its own name" exits 0 bash -c 'cd guard && exec "$@"' - "$CLI" "${FILES[@]}" export d.diplom
check "the export's own file is written" bash -c 'head -1 guard/Export_d.xml | grep -q "^<?xml" && ! cmp -s guard/Export_d.xml guard/d.diplom'

# Error.txt, where the duplicates go, is not written through a link to a register:
# the command says so and fails, the register stays.
mkdir errlink
(
    cd errlink || exit 1
    cp "$SRC/samples/Пример.diplom" sample.diplom
    cp "$SRC/samples/Пример.diplom" kept.diplom
    cp "$GOLD/merge_a.diplom" "$GOLD/merge_b.diplom" .
    ln -s kept.diplom Error.txt
)
errlinked() { (cd "$T/errlink" && md5sum -- * | sort); }
errlinked >errlink.before
check "show with Error.txt a link to a register fails" exits 1 bash -c 'cd errlink && exec "$@"' - "$CLI" "${FILES[@]}" show sample.diplom
check "the grid is shown" same "$T/out" "$GOLD/sample.show.txt"
check "the link is said" grep -qx "Файл «$T/errlink/Error.txt» — ссылка на документ «$T/errlink/kept.diplom»; отчет о дубликатах не записан." "$T/err"
errlinked >errlink.after
check "the register under the link stays" same errlink.after errlink.before
ln -sf merge_b.diplom errlink/Error.txt
errlinked >errlink.before
check "a merge with Error.txt a link to a source fails" exits 1 bash -c 'cd errlink && exec "$@"' - "$CLI" "${FILES[@]}" merge Итог merge_a.diplom merge_b.diplom
check "the merge says the duplicates and the link" bash -c 'grep -qx "Файлы не объединены: имеются дубликаты записей." "$1" && grep -qx "Файл «$2/errlink/Error.txt» — тот же файл, что и документ «$2/errlink/merge_b.diplom»; отчет о дубликатах не записан." "$1"' - "$T/err" "$T"
errlinked >errlink.after
check "the source under the link stays" same errlink.after errlink.before
check "no result of the refused merge" test ! -e errlink/Итог.diplom

# A converted file is saved under its ".diplom" name: never through a link there back to itself.
mkdir convlink
cp "$GOLD/legacy.kmFL" convlink/legacy.kmFL
cp Export_sample.xml convlink/x.xml
ln -s legacy.kmFL convlink/legacy.diplom
ln -s x.xml convlink/x.diplom
convlinked() { (cd "$T/convlink" && md5sum -- legacy.kmFL x.xml && readlink legacy.diplom x.diplom); }
convlinked >convlink.before
for f in legacy.kmFL x.xml; do
    check "save of $f through a link to itself fails" exits 1 bash -c 'cd convlink && exec "$@"' - "$CLI" "${FILES[@]}" --map "Политехнический колледж № 7=9" save "$f"
    check "the link to $f is said" grep -qx "Файл «$T/convlink/${f%.*}.diplom» — тот же файл, что и документ «$T/convlink/$f»; документ не сохранен. Сохраните его под другим именем: «Файл» — «Сохранить как...»." "$T/err"
done
convlinked >convlink.after
check "the converted files stay" same convlink.after convlink.before
check "no copy is made" bash -c '[ ! -e convlink/legacy.kmFL.temp ] && [ ! -e convlink/x.xml.temp ] && [ ! -e convlink/.vedaris-backup ]'

# Through the exchange file and back: a record of every level and document type of the reference files,
# exported, opened and saved as a document, shows as it did.
mkdir rt
{
    head -1 "$GOLD/sample.saved.diplom"
    n=0
    for l in $(grep -o 'id="[0-9]*"' "$SRC/Files/MEKOlevels.xml" | tr -dc '0-9\n'); do
        for t in $(grep -o 'id="[0-9]*"' "$SRC/Files/MEKOtypes.xml" | tr -dc '0-9\n'); do
            n=$((n + 1))
            sed -n 2p "$GOLD/sample.saved.diplom" |
                LC_ALL=C awk -F'\017' -v OFS='\017' -v n=$n -v l=$l -v t=$t '{ $1 = n; $2 = l; $3 = t; $11 = sprintf("%07d", n); print }'
        done
    done
} >rt/all.diplom
"$CLI" "${FILES[@]}" save rt/all.diplom >/dev/null 2>&1
"$CLI" "${FILES[@]}" show rt/all.diplom >rt/before.txt 2>/dev/null
check "every level and type is exported" exits 0 "$CLI" "${FILES[@]}" export rt/all.diplom
mv rt/Export_all.xml rt/back.xml
check "the exchange file saves as a document" exits 0 "$CLI" "${FILES[@]}" save rt/back.xml
"$CLI" "${FILES[@]}" show rt/back.diplom >rt/after.txt 2>/dev/null
check "the records come back as they went" same rt/after.txt rt/before.txt
check "every pair was there" test "$(wc -l <rt/before.txt)" -eq "$(($(grep -c '<Item' "$SRC/Files/MEKOlevels.xml") * $(grep -c '<Item' "$SRC/Files/MEKOtypes.xml")))"

# A register already beside a converted file is not replaced unasked: with nobody to answer, nothing is written.
mkdir convover
cp "$GOLD/legacy.kmFL" convover/legacy.kmFL
cp Export_sample.xml convover/x.xml
printf 'another register\r\n' | tee convover/legacy.diplom >convover/x.diplom
(cd convover && md5sum -- legacy.kmFL x.xml legacy.diplom x.diplom && ls -a) >convover.before
for f in legacy.kmFL x.xml; do
    check "save of $f beside a register is refused" exits 1 bash -c 'cd convover && exec "$@"' - "$CLI" "${FILES[@]}" --map "Политехнический колледж № 7=9" save "$f"
    check "the register beside $f is said" grep -qx "Файл «${f%.*}.diplom» уже есть: документ «$f» сохраняется под этим именем. Заменить его? Прежний файл «${f%.*}.diplom» будет сохранен как «${f%.*}.diplom.temp». — Отмена" "$T/err"
done
(cd convover && rm -f Error.txt && md5sum -- legacy.kmFL x.xml legacy.diplom x.diplom && ls -a) >convover.after
check "the register and the converted files stay" same convover.after convover.before

# import: a list written from `show` under the grid's captions makes the same records again.
mkdir imp
"$CLI" "${FILES[@]}" save sample.diplom >/dev/null 2>&1
"$CLI" "${FILES[@]}" show sample.diplom >imp/shown.txt 2>/dev/null
printf 'Рег.номер\tУровень\tДокумент\tФамилия\tИмя\tОтчество\tПост.\tОконч.\tДата вруч.\tСерия\tНомер\tЛичн.номер\tСпециальность\tСпециализация\tКвалификация\tУчебное заведение\n' >imp/header.txt
cat imp/header.txt imp/shown.txt >imp/list.csv
: >imp/empty.diplom
check "a list with refused rows adds nothing" exits 1 "$CLI" "${FILES[@]}" import imp/empty.diplom imp/list.csv
check "each refused row is named with its line and number" bash -c 'grep -qx "Строка 41 списка (рег. номер 116): Номер документа об образовании: Документ такого типа с таким номером и серией уже присутствует в списке" "$1" && grep -q "^Строка 44 списка (рег. номер 119): " "$1"' - "$T/err"
check "the refused import leaves the document" bash -c '[ ! -s imp/empty.diplom ] && [ ! -e imp/empty.diplom.temp ]'
check "--refused writes the refused rows, nothing added" exits 1 "$CLI" "${FILES[@]}" import imp/empty.diplom imp/list.csv --refused imp/отказ
check "the refused rows' file is named" grep -qx "Отклоненные строки (2) сохранены в файл \"$T/imp/отказ.csv\"." "$T/err"
check "the refused rows' file holds the two with their reasons" bash -c '[ "$(wc -l <imp/отказ.csv)" -eq 3 ] && grep -q ";Номер документа об образовании: Документ такого типа" imp/отказ.csv'
cp imp/list.csv imp/list.before
for target in imp/list.csv imp/empty.diplom imp/empty.diplom.temp imp/other.diplom; do
    check "--refused may not replace $target" exits 1 "$CLI" "${FILES[@]}" import imp/empty.diplom imp/list.csv --refused "$target"
done
check "the list stays" same imp/list.csv imp/list.before
# A list under the name the duplicate report takes is refused before the document is opened.
cp imp/list.csv imp/Error.txt
check "a list named Error.txt is refused" exits 1 bash -c 'cd imp && exec "$@"' - "$CLI" "${FILES[@]}" import empty.diplom Error.txt --skip-refused
check "the list named Error.txt is said" grep -qx "Файл «$T/imp/Error.txt» — список выпускников, а в этот файл пишется отчет о дубликатах; записи не добавлены: переименуйте список." "$T/err"
check "the list named Error.txt stays" same imp/Error.txt imp/list.before
rm imp/Error.txt
check "the document stays empty" bash -c '[ ! -s imp/empty.diplom ] && [ ! -e imp/other.diplom ]'
sed -e '41d' -e '44d' imp/list.csv >imp/good.csv
check "a list of good rows is added" exits 0 "$CLI" "${FILES[@]}" import imp/empty.diplom imp/good.csv
check "import prints the saved path" grep -qx "$T/imp/empty.diplom" "$T/out"
check "import says how many" grep -qx "Добавлено записей: 98." "$T/err"
"$CLI" "${FILES[@]}" show imp/empty.diplom >imp/back.txt 2>/dev/null
sed -e '40d' -e '43d' imp/shown.txt >imp/want.txt
check "the imported records show as the list's" same imp/back.txt imp/want.txt
check "a second import of the same list is refused whole" exits 1 "$CLI" "${FILES[@]}" import imp/empty.diplom imp/good.csv
check "the second import leaves the records" bash -c '"$@" show imp/empty.diplom 2>/dev/null | cmp -s - imp/want.txt' - "$CLI" "${FILES[@]}"
: >imp/skip.diplom
check "--skip-refused adds the accepted rows" exits 0 "$CLI" "${FILES[@]}" import imp/skip.diplom imp/list.csv --skip-refused
check "--skip-refused still lists the refused" grep -q "^Строка 41 списка (рег. номер 116): " "$T/err"
check "--skip-refused adds 98" bash -c '[ "$("$@" show imp/skip.diplom 2>/dev/null | wc -l)" -eq 98 ]' - "$CLI" "${FILES[@]}"
# Lists as a spreadsheet program saves them, with the fields they lack given for the whole list.
LISTS=$SRC/tests/data/lists
SETS=(--set "Уровень=Среднее специальное образование" --set Документ=3 --set Отчество=Иванович --set Оконч.=2024
      --set Серия=дп --set Spec=Экономика --set Spz=Экономист --set Kw=-)
for list in graduates.xlsx calc.ods calc-1251.csv calc-utf8.csv calc-tab.csv; do
    : >"imp/$list.diplom"
    check "$list: the rows the editor takes are added" exits 0 "$CLI" "${FILES[@]}" import "imp/$list.diplom" "$LISTS/$list" "${SETS[@]}" --skip-refused
    check "$list: the first graduate, zeros kept" bash -c '"$@" | grep -q "^0101	Среднее специальное образование	.*	Иванов	Иван	Иванович	2019	2024	28.06.2024	ДП	0842633	"' - "$CLI" "${FILES[@]}" show "imp/$list.diplom"
done
: >imp/x.diplom
check "fields without a column are named" exits 1 "$CLI" "${FILES[@]}" import imp/x.diplom "$LISTS/calc-1251.csv"
check "the message says how to give them" grep -q "для полей «Уровень» (Level), «Документ» (DocType), «Отчество» (O), .*--set ПОЛЕ=ЗНАЧЕНИЕ" "$T/err"
check "a column chosen by its header" exits 0 "$CLI" "${FILES[@]}" import imp/x.diplom "$LISTS/calc-1251.csv" "${SETS[@]}" --column "O=Имя" --set I=Пётр --skip-refused
check "the column's cells are taken" bash -c '"$@" | grep -q "	Иванов	Пётр	Иван	"' - "$CLI" "${FILES[@]}" show imp/x.diplom
check "an unknown field is a usage error" exits 2 "$CLI" "${FILES[@]}" import imp/x.diplom "$LISTS/calc-1251.csv" --set Курс=3
check "import's options only with import" exits 2 "$CLI" "${FILES[@]}" show imp/x.diplom --skip-refused
check "a list that is no list" exits 1 "$CLI" "${FILES[@]}" import imp/x.diplom "$LISTS/not-zip.xlsx" "${SETS[@]}"
sleep 60 &
holder=$!
printf '%s\nsleep\n%s\n' "$holder" "$(hostname)" >imp/.x.diplom.lock
cp imp/x.diplom imp/x.before
check "a document another program holds is refused" exits 1 "$CLI" "${FILES[@]}" import imp/x.diplom imp/good.csv
check "the holder is named" grep -q "открыт пользователем" "$T/err"
check "the held document stays" same imp/x.diplom imp/x.before
kill "$holder" 2>/dev/null
rm -f imp/.x.diplom.lock

# Out of memory: tests/cli/oom.sh walks every command under memory limits.

echo "cli: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
