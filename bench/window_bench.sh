#!/usr/bin/env bash
# Times the main window as the clerk meets it: the real `vedaris` in a real
# window under Xvfb and openbox, real key presses and clicks through XTest,
# each step timed until the screen has stood still for QUIET ms (xprobe).
#
#   bench/window_bench.sh [RECORDS...]          default 1000000
#   BASE=OLD/vedaris bench/window_bench.sh      runs of OLD and build/vedaris (or NEW=) alternate
#   RUNS=5 QUIET=2000 DISPLAY_NO=86 SCRATCH=/tmp/vedaris-window-bench
#
# Each run: start the program on a fresh copy of the document, dismiss the
# About box (the open: reading, the fill, "Error.txt" handed to the desktop,
# the first paint), sort by the surname header, save once (the first save
# cleans what the file brought), edit the first row's surname through the
# record editor (F2, Enter to the surname, typed, OK) so that the row leaves
# its place in the sort, and save again (Ctrl+S: the re-sort, the fill, the
# write, the "saved" message, and after its OK the grid drawn again, each
# until the screen stands still; the two waits are added).
# The memory is the program's resident set after the open, and its peak,
# against the file size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
BUILD=${BUILD:-$root/build}
RUNS=${RUNS:-5}
QUIET=${QUIET:-2000}
DISPLAY_NO=${DISPLAY_NO:-86}
SCRATCH=${SCRATCH:-/tmp/vedaris-window-bench}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000000)

NEW=${NEW:-$BUILD/vedaris}
programs=("$NEW")
names=(new)
if [ -n "${BASE:-}" ]; then
  programs=("$BASE" "$NEW")
  names=(base new)
fi
for p in "${programs[@]}"; do
  [ -x "$p" ] || { echo "window_bench: no program $p (build first)" >&2; exit 1; }
done

mkdir -p "$SCRATCH"
# The probe needs the XTest headers; the bench installs them for itself.
if [ ! -f /usr/include/X11/extensions/XTest.h ]; then
  "$root/scripts/install-deps.sh" libxtst-dev openbox
fi
probe_src=${XPROBE_SRC:-/work/shared/bench-floors/xprobe.c}
probe=$SCRATCH/xprobe
if [ ! -x "$probe" ] || [ "$probe_src" -nt "$probe" ]; then
  cc -O2 "$probe_src" -o "$probe" -lX11 -lXtst
fi

# A private desktop: no session bus, settings or file handler of the host is
# reached. "Error.txt" goes to a handler that only notes it was asked.
desk=$SCRATCH/desktop
rm -rf "$desk"
mkdir -p "$desk/runtime" "$desk/config" "$desk/data/applications" "$desk/home"
chmod 700 "$desk/runtime"
cat > "$desk/opened.sh" <<EOF
#!/bin/sh
echo "\$1" >> "$desk/opened.log"
EOF
chmod +x "$desk/opened.sh"
cat > "$desk/data/applications/bench-viewer.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=bench viewer
Exec=$desk/opened.sh %f
MimeType=text/plain;
EOF
printf '[Default Applications]\ntext/plain=bench-viewer.desktop\n' > "$desk/config/mimeapps.list"
export XDG_RUNTIME_DIR=$desk/runtime XDG_CONFIG_HOME=$desk/config XDG_DATA_HOME=$desk/data HOME=$desk/home
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
export DISPLAY=:$DISPLAY_NO QT_QPA_PLATFORM=xcb

pids=()
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
Xvfb ":$DISPLAY_NO" -screen 0 1280x900x24 -nolisten tcp > "$SCRATCH/xvfb.log" 2>&1 &
pids+=($!)
sleep 1
openbox > "$SCRATCH/openbox.log" 2>&1 &
pids+=($!)
sleep 1

ms() { awk '{ print $2 }'; } # xprobe: first last changes -> the last change

min_median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m, v[NR] }'; }

# One run: prints "open_ms sort_ms first_save_ms edit_ms save_ms rss_mb hwm_mb".
run_once() {
  local program=$1 doc=$2 dir=$SCRATCH/run
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$doc" "$dir/d.diplom"
  cd "$dir"
  local pidfile=$dir/app.pid
  # The start: up to the About box standing still.
  "$probe" --exec "$program --files $BUILD/Files $dir/d.diplom > $dir/app.log 2>&1 & echo \$! > $pidfile" \
    --quiet "$QUIET" --timeout 60 > /dev/null
  app=$(cat "$pidfile")
  local open sort first edit save rss hwm shot=0
  snap() { [ -z "${SHOTS:-}" ] || import -display ":$DISPLAY_NO" -window root "$SHOTS/step$((shot++)).png"; }
  open=$("$probe" --key Return --quiet "$QUIET" --timeout 120 | ms)
  snap
  rss=$(awk '/^VmRSS/ { print int($2 / 1024) }' "/proc/$app/status")
  # Where the header and the editor's OK stand: the window is placed by openbox.
  local gx gy
  eval "$(xdotool getactivewindow getwindowgeometry --shell | grep -E '^(X|Y)=')"
  gx=$X gy=$Y
  sort=$("$probe" --click $((gx + 514)) $((gy + 55)) --quiet "$QUIET" --timeout 120 | ms)
  snap
  first=$("$probe" --key Control_L+s --quiet "$QUIET" --timeout 120 | ms)
  snap
  # The "saved" message is up before the grid is drawn again: its OK and
  # what follows it (the rows put back in order) are part of the save.
  first=$((first + $("$probe" --key Return --quiet "$QUIET" --timeout 120 | ms)))
  xdotool key ctrl+Home
  sleep 0.3
  # Not probed: the editor's cursor blinks, so its screen is never still.
  xdotool key F2
  sleep 1
  xdotool key Return # to the surname, its text selected
  sleep 0.2
  xdotool type --delay 80 "Яшина"
  snap
  sleep 0.3
  eval "$(xdotool getactivewindow getwindowgeometry --shell | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
  edit=$("$probe" --click $((X + WIDTH - 139)) $((Y + HEIGHT - 43)) --quiet "$QUIET" --timeout 60 | ms)
  snap
  # PERF_OUT=F records the second save with perf, for a profile (not timed then).
  local perf=""
  if [ -n "${PERF_OUT:-}" ]; then
    perf record -q -e cpu-clock -F 2000 -g -p "$app" -o "$PERF_OUT" > /dev/null 2>&1 &
    perf=$!
    sleep 1
  fi
  save=$("$probe" --key Control_L+s --quiet "$QUIET" --timeout 120 | ms)
  snap
  snap
  save=$((save + $("$probe" --key Return --quiet "$QUIET" --timeout 120 | ms)))
  snap
  if [ -n "$perf" ]; then kill -INT "$perf"; wait "$perf" || true; fi
  hwm=$(awk '/^VmHWM/ { print int($2 / 1024) }' "/proc/$app/status")
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
  # The edit must have reached the file, the row moved by it.
  "$BUILD/vedaris-cli" show "$dir/d.diplom" > "$dir/shown.txt" 2> /dev/null
  if ! grep -q $'\tЯшина\t' "$dir/shown.txt"; then
    echo "window_bench: the edit is not in the saved file ($program)" >&2
    exit 1
  fi
  echo "$open $sort $first $edit $save $rss $hwm"
}

printf '%-8s %-5s %-16s %-16s %-16s %-16s %-16s %s\n' records build "open ms" "sort ms" "first save ms" "edit OK ms" \
  "save ms" "memory MB after open / peak, x file"
for n in "${sizes[@]}"; do
  doc=$root/bench/out/doc_$n.diplom
  if [ ! -f "$doc" ]; then
    mkdir -p "$root/bench/out"
    python3 "$here/gen_document.py" "$n" "$doc" > /dev/null
  fi
  file_mb=$(( $(stat -L -c %s "$doc") / 1048576 ))
  declare -A results=()
  for ((r = 0; r < RUNS; ++r)); do
    for i in "${!programs[@]}"; do
      results[${names[$i]}]+="$(run_once "${programs[$i]}" "$doc")"$'\n'
    done
  done
  for i in "${!programs[@]}"; do
    lines=${results[${names[$i]}]}
    col() { printf '%s' "$lines" | awk -v c="$1" 'NF { print $c }' | min_median | awk '{ printf "%d/%d/%d", $1, $2, $3 }'; }
    rss=$(printf '%s' "$lines" | awk 'NF { print $6 }' | min_median | awk '{ print $2 }')
    hwm=$(printf '%s' "$lines" | awk 'NF { print $7 }' | min_median | awk '{ print $2 }')
    printf '%-8s %-5s %-16s %-16s %-16s %-16s %-16s %s / %s MB = %s / %s\n' "$n" "${names[$i]}" "$(col 1)" "$(col 2)" \
      "$(col 3)" "$(col 4)" "$(col 5)" "$rss" "$hwm" \
      "$(awk -v a="$rss" -v f="$file_mb" 'BEGIN { printf "%.2f", a / f }')" \
      "$(awk -v a="$hwm" -v f="$file_mb" 'BEGIN { printf "%.2f", a / f }')"
  done
  echo "  (min/median/max of $RUNS runs each; file $file_mb MB; \"Error.txt\" handed on $(wc -l < "$desk/opened.log" 2>/dev/null || echo 0) times)"
  unset results
done
