#!/usr/bin/env bash
# Out of memory never ends a command by a signal. Every command of the command
# line (show, save, export, stats, merge, pdf, xlsx) and of the window (open,
# save, print, PDF, Excel) is walked under address-space limits from where the
# program just starts up to where the command has room, each limit several
# times, on one thread, on two and on every core. At every run the command
# either does its whole work or says that memory ran out and exits 1, leaving
# every file as it was: the duplicate report may be written, but only whole,
# and a save may leave its ".temp" copy of the document as it was.
#   oom.sh CLI WINDOW_COMMAND SOURCE_DIR
# OOM_REPEATS (3), OOM_JOBS (the cores, at most 12), OOM_FINE_MB (4, the steps up to where the
# threads have their room) and OOM_STEP_MB (16, above it) change the walk; OOM_WALKS, a pattern, takes only the walks
# it matches ("cli show 2", "window pdf").
set -uo pipefail
CLI=$(realpath "$1") WIN=$(realpath "$2") SRC=$(realpath "$3")
export CLI WIN SRC
export FILES=$SRC/Files
# In memory where there is room: the runs write and read back a few
# hundred megabytes.
T=$(mktemp -d -p "$([ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")")
export T
trap 'rm -rf "$T"' EXIT
# The font library writes what it learns of the fonts into its cache (as
# root, the machine's own); a run that meets its limit there would leave a
# cache that misses fonts, and later programs would lay out their pages in
# other fonts. The runs without a limit fill a cache of the walk's own, and
# every run with a limit works on a copy of it.
fonts_conf() { # cache-dir
    printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
    printf '  <dir>/usr/share/fonts</dir>\n  <dir>/usr/local/share/fonts</dir>\n  <cachedir>%s</cachedir>\n' "$1"
    printf '  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n</fontconfig>\n'
}
export -f fonts_conf
mkdir -p "$T/fonts"
fonts_conf "$T/fonts" >"$T/fonts.conf"
export FONTCONFIG_FILE=$T/fonts.conf
export REPEATS=${OOM_REPEATS:-3}
export FINE_KB=$((${OOM_FINE_MB:-4} * 1024))
CORES=$(nproc)
JOBS=${OOM_JOBS:-$((CORES < 12 ? CORES : 12))}
export MAX_KB=$((2048 * 1024)) # a command that has no room even here is a fault too
export OOM_TEXT="Недостаточно памяти"
export START_TEXT="не удалось запустить"
cd "$T" || exit 1

# The documents: a large one for the commands that read and write records,
# small ones for the pages and the workbook, two sources with no document in
# both for the merge.
mkdir docs gold
python3 "$SRC/bench/gen_document.py" 100000 docs/big.diplom >/dev/null
python3 "$SRC/bench/gen_document.py" 5000 docs/mid.diplom --seed 2 >/dev/null
head -c "$(head -301 docs/mid.diplom | wc -c)" docs/mid.diplom >docs/small.diplom
python3 - "$SRC/bench" docs <<'PY'
import sys
from pathlib import Path
sys.path.insert(0, sys.argv[1])
import gen_document as g
g.REPEATED_FORM = 0

for k in range(2):
    g.NumberedFrom(20 + k, 100_000 + k * 4_000_000).write(40000, str(Path(sys.argv[2]) / ("src_%d.diplom" % k)))
PY
: >docs/empty.diplom

# kind command -> the document it works on
doc_of() {
    case $1-$2 in
    *-pdf | *-print) echo small.diplom ;;
    *-xlsx) echo mid.diplom ;;
    *) echo big.diplom ;;
    esac
}
export -f doc_of

# Lays out a run's folder: the document as d.diplom (the merge's sources as
# they are), linked, not copied: a save puts a new file in its place, and a
# command that wrote into it would be caught by the snapshot of its run.
prepare() { # dir kind command
    mkdir -p "$1"
    if [ "$3" = merge ]; then
        ln "$T/docs/src_0.diplom" "$T/docs/src_1.diplom" "$1/"
    else
        ln "$T/docs/$(doc_of "$2" "$3")" "$1/d.diplom"
    fi
}
export -f prepare

# Runs a command in dir under a limit (KB, or "none") on THREADS threads.
invoke() { # dir kind command threads limit
    local dir=$1 kind=$2 command=$3 threads=$4 limit=$5 program args
    if [ "$kind" = cli ]; then
        program=$CLI
        case $command in
        merge) args=(--files "$FILES" merge result src_0.diplom src_1.diplom) ;;
        *) args=(--files "$FILES" "$command" d.diplom) ;;
        esac
    else
        program=$WIN
        args=("$FILES" d.diplom "$command" "out.$command")
    fi
    (
        cd "$dir" || exit 99
        if [ "$limit" != none ]; then
            rm -rf "$dir.cache" && cp -r "$T/fonts" "$dir.cache" && fonts_conf "$dir.cache" >"$dir.fonts.conf" \
                && export FONTCONFIG_FILE=$dir.fonts.conf
            ulimit -v "$limit"
        fi
        VEDARIS_THREADS=$threads exec "$program" "${args[@]}"
    ) >"$dir.out" 2>"$dir.err"
    local rc=$?
    rm -rf "$dir.cache" "$dir.fonts.conf"
    return "$rc"
}
export -f invoke

# The stats form without its date; the pages counted; the workbook's sheet.
stats_form() { grep -av "^$(printf '\xc4\xe0\xf2\xe0') " "$1"; }
pdf_pages() {
    [ "$(head -c 5 "$1")" = "%PDF-" ] && tail -c 7 "$1" | grep -q "%%EOF" && grep -ac "/Type /Page$" "$1"
}
sheet() { unzip -p "$1" xl/worksheets/sheet1.xml; }
export -f stats_form pdf_pages sheet

# The whole work of a command, as a list of "name digest" lines: what a run
# that exits 0 must have made.
outputs() { # dir kind command
    local dir=$1 kind=$2 command=$3
    (
        cd "$dir" || exit 1
        case $kind-$command in
        cli-show) md5sum <"$dir.out" ;;
        cli-save | window-save) md5sum <d.diplom ;;
        cli-export) md5sum <Export_d.xml ;;
        cli-stats) stats_form _d.diplom.txt | sed "s|$dir/||" | md5sum ;;
        cli-merge) md5sum <result.diplom ;;
        cli-pdf) pdf_pages d.pdf ;;
        window-pdf | window-print) pdf_pages "out.$command" ;;
        cli-xlsx) sheet d.xlsx | md5sum ;;
        window-xlsx) sheet out.xlsx | md5sum ;;
        window-open) cat "$dir.out" ;;
        esac
        md5sum <Error.txt
    ) 2>/dev/null
}
export -f outputs

# A file as it lies: its inode, size and time of writing (the documents are
# too large to read back at every run).
snapshot() { (cd "$1" && find . -type f -printf '%i:%s:%T@ %p\n' | sort -k2); }
digest() { md5sum <"$1" | cut -d' ' -f1; }
export -f snapshot digest

# What a run left is what it may leave: every file as it was, but for a whole
# duplicate report and the save's ".temp" copy of the document as it was.
unchanged() { # dir kind command before-snapshot
    local dir=$1 kind=$2 command=$3 name digest was
    while read -r stamp name; do
        was=$(awk -v n="$name" '$2 == n {print $1}' "$4")
        [ "$stamp" = "$was" ] && continue
        case $name in
        ./Error.txt) [ "$(digest "$dir/$name")" = "$(cat "$T/gold/$kind-$command.report" 2>/dev/null)" ] && continue ;;
        ./d.diplom.temp) [ "$(digest "$dir/$name")" = "$(digest "$T/docs/$(doc_of "$kind" "$command")")" ] && continue ;;
        esac
        echo "  $name changed or appeared"
        return 1
    done < <(snapshot "$dir")
    while read -r stamp name; do
        [ -e "$dir/$name" ] || { echo "  $name is gone"; return 1; }
    done <"$4"
}
export -f unchanged

# The pages and the workbook are made by a helper program that takes the
# command's place; one that the system cannot load for want of memory ends
# with the loader's own word and exit 127 before any of its code runs.
loader_failed() { # kind command rc err
    [ "$1" = cli ] && { [ "$2" = pdf ] || [ "$2" = xlsx ]; } && [ "$3" -eq 127 ] \
        && grep -q "error while loading shared libraries" "$4"
}
export -f loader_failed

# One run: prints "ok", "out" (memory ran out, said and harmless) or "FAIL ...".
run_once() { # kind command threads limit repeat
    local kind=$1 command=$2 threads=$3 limit=$4 dir="$T/runs/$1-$2-$3-$4-$5" rc
    prepare "$dir" "$kind" "$command"
    snapshot "$dir" >"$dir.before"
    invoke "$dir" "$kind" "$command" "$threads" "$limit"
    rc=$?
    local what="$kind $command, $threads threads, $((limit / 1024)) MB"
    if [ "$rc" -eq 0 ]; then
        if [ "$(outputs "$dir" "$kind" "$command")" = "$(cat "$T/gold/$kind-$command")" ]; then
            echo ok
        else
            echo "FAIL $what: exit 0 without the whole work"
        fi
    elif [ "$rc" -eq 1 ] || { [ "$kind" = window ] && [ "$rc" -eq 3 ]; } || loader_failed "$kind" "$command" "$rc" "$dir.err"; then
        if [ "$kind" = cli ] && [ "$rc" -eq 1 ] && ! grep -q -e "$OOM_TEXT" -e "$START_TEXT" "$dir.err"; then
            echo "FAIL $what: exit 1 without saying that memory ran out: $(tail -c 300 "$dir.err" | tr '\n' ' ')"
        elif ! why=$(unchanged "$dir" "$kind" "$command" "$dir.before"); then
            echo "FAIL $what: exit $rc and a file changed:$why"
        else
            echo out
        fi
    else
        echo "FAIL $what: exit $rc: $(tail -c 300 "$dir.err" | tr '\n' ' ')"
    fi
    rm -rf "$dir" "$dir.out" "$dir.err" "$dir.before"
}
export -f run_once

# One walk: limits from the start-up's upwards, in fine steps up to where
# every thread has its stack and room (the threads' start-up takes what the
# limit leaves in narrow bands there), then in coarse ones until two limits
# in a row did the whole work at every repeat.
walk() { # kind command threads start-kb step-kb
    local kind=$1 command=$2 threads=$3 limit=$4 step=$5 roomy=0 runs=0 outs=0 fails=0 r result
    local dense=$(($4 + threads * 8192 + 16384))
    while [ "$roomy" -lt 2 ] || [ "$limit" -lt "$dense" ]; do
        if [ "$limit" -gt "$MAX_KB" ]; then
            echo "FAIL $kind $command, $threads threads: no room even at $((MAX_KB / 1024)) MB"
            fails=$((fails + 1))
            break
        fi
        local all_ok=1
        for ((r = 1; r <= REPEATS; r++)); do
            result=$(run_once "$kind" "$command" "$threads" "$limit" "$r")
            runs=$((runs + 1))
            case $result in
            ok) ;;
            out) outs=$((outs + 1)); all_ok=0 ;;
            *) echo "$result"; fails=$((fails + 1)); all_ok=0 ;;
            esac
        done
        if [ "$all_ok" -eq 1 ]; then roomy=$((roomy + 1)); else roomy=0; fi
        if [ "$limit" -lt "$dense" ]; then limit=$((limit + FINE_KB)); else limit=$((limit + step)); fi
    done
    [ "$outs" -gt 0 ] || { echo "FAIL $kind $command, $threads threads: memory never ran out"; fails=$((fails + 1)); }
    echo "walk $kind $command $threads: $runs runs up to $((limit / 1024)) MB, $outs ran out, $fails failed"
}
export -f walk

# The whole work of each command, with no limit.
for kind in cli window; do
    commands="open save print pdf xlsx"
    [ "$kind" = cli ] && commands="show save export stats merge pdf xlsx"
    for command in $commands; do
        dir=$T/gold/run-$kind-$command
        prepare "$dir" "$kind" "$command"
        if ! invoke "$dir" "$kind" "$command" "$CORES" none; then
            echo "FAIL: $kind $command does not run: $(cat "$dir.err")"
            exit 1
        fi
        outputs "$dir" "$kind" "$command" >"$T/gold/$kind-$command"
        [ -f "$dir/Error.txt" ] && digest "$dir/Error.txt" >"$T/gold/$kind-$command.report"
        rm -rf "$dir"
    done
done

# Where each program just starts: an empty document opens. Found in coarse
# steps, then to half a megabyte, so that the walks begin where a command's
# own work, however small, has no room yet.
start_of() { # kind
    local limit=$((16 * 1024)) step=4096 dir=$T/start-$1
    mkdir -p "$dir"
    opens() {
        cp "$T/docs/empty.diplom" "$dir/d.diplom"
        invoke "$dir" "$1" "$([ "$1" = cli ] && echo show || echo open)" 1 "$2"
    }
    while [ "$limit" -lt "$MAX_KB" ] && ! opens "$1" "$limit"; do limit=$((limit + step)); done
    local low=$((limit - step))
    while [ "$low" -ge $((16 * 1024)) ] && [ "$low" -lt "$limit" ] && ! opens "$1" "$low"; do low=$((low + 512)); done
    echo "$low"
}
CLI_START=$(start_of cli)
WINDOW_START=$(start_of window)

walks=()
for threads in 1 2 "$CORES"; do
    step=$((${OOM_STEP_MB:-16} * 1024))
    for command in show save export stats merge pdf xlsx; do
        walks+=("cli $command $threads $CLI_START $step")
    done
    for command in open save print pdf xlsx; do
        walks+=("window $command $threads $WINDOW_START $step")
    done
done
mkdir -p runs
printf '%s\n' "${walks[@]}" | grep -E -- "${OOM_WALKS:-.}" | xargs -P "$JOBS" -L 1 bash -c 'walk "$@"' - >walks.log
grep -v "^FAIL" walks.log
grep "^FAIL" walks.log
failed=$(grep -c "^FAIL" walks.log)
echo "oom: $(grep -c "^walk" walks.log) walks from $((CLI_START / 1024)) MB (window $((WINDOW_START / 1024)) MB), $failed failed"
[ "$failed" -eq 0 ]
