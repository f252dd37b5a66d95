#!/usr/bin/env bash
# Times `vedaris-cli show` and `vedaris-cli save` on generated documents beside
# the plain baseline `iconv -f cp1251 -t utf-8` over the same file, and prints
# elapsed time and peak resident memory for each size.
#
# Targets, for 1 000 000 records:
#   - show takes at most 4x the time of iconv over the same file;
#   - the peak memory of show stays within 3x the file size.
#
# Usage: bench/run.sh [SIZES...]        (default: 10000 100000 1000000)
#
# Builds nothing: it expects build/vedaris-cli (./scripts/build.sh). The
# environment variable VEDARIS_CLI names another binary to measure.
# Documents are generated once into bench/out/doc_N.diplom (seed 1) and kept;
# delete them to regenerate. The commands run inside bench/out, so Error.txt
# and the saved copies land there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cli=${VEDARIS_CLI:-$root/build/vedaris-cli}
files=$root/Files
out=$here/out

if [ ! -x "$cli" ]; then
  echo "run.sh: $cli not found; build it first with ./scripts/build.sh" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "run.sh: /usr/bin/time not found (Debian package \"time\")" >&2
  exit 1
fi
command -v iconv >/dev/null || { echo "run.sh: iconv not found" >&2; exit 1; }

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)
for n in "${sizes[@]}"; do
  [[ $n =~ ^[0-9]+$ ]] || { echo "run.sh: size \"$n\" is not a number" >&2; exit 2; }
done

mkdir -p "$out"
cd "$out"

# measure LOG CMD...: runs CMD under /usr/bin/time -v with stdout discarded;
# sets SECS (wall clock) and PEAK_KB (maximum resident set size).
measure() {
  local log=$1
  shift
  if ! /usr/bin/time -v -o "$log.time" "$@" > /dev/null 2> "$log.err"; then
    echo "run.sh: failed: $*" >&2
    cat "$log.err" "$log.time" >&2
    exit 1
  fi
  SECS=$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, p, ":"); s = 0
      for (i = 1; i <= n; i++) s = s * 60 + p[i]
      print s }' "$log.time")
  PEAK_KB=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$log.time")
}

rows=()
for n in "${sizes[@]}"; do
  doc=doc_$n.diplom
  if [ ! -f "$doc" ]; then
    echo "generating $doc ..." >&2
    python3 "$here/gen_document.py" "$n" "$doc" --seed 1
  fi
  bytes=$(stat -c %s "$doc")
  cat "$doc" > /dev/null   # into the page cache, so every command reads it alike

  measure "iconv_$n" iconv -f cp1251 -t utf-8 "$doc"
  t_iconv=$SECS

  measure "show_$n" "$cli" --files "$files" show "$doc"
  t_show=$SECS
  m_show=$PEAK_KB

  # Save on a fresh copy each run: it keeps a ".temp" copy only the first time.
  copy=save_$n.diplom
  rm -f "$copy" "$copy.temp"
  cp "$doc" "$copy"
  measure "save_$n" "$cli" --files "$files" save "$copy"
  t_save=$SECS
  m_save=$PEAK_KB

  rows+=("$n $bytes $t_iconv $t_show $m_show $t_save $m_save")
done

printf '%s\n' "${rows[@]}" | awk '
  BEGIN {
    printf "%9s %9s %8s %8s %11s %13s %10s %8s %13s\n", "records", "file MB", "iconv s", "show s",
           "show/iconv", "show peak MB", "peak/file", "save s", "save peak MB"
  }
  {
    mb = $2 / 1048576
    ratio = ($3 > 0) ? sprintf("%.1f", $4 / $3) : "-"
    printf "%9d %9.1f %8.2f %8.2f %11s %13.1f %10.2f %8.2f %13.1f\n", $1, mb, $3, $4, ratio,
           $5 / 1024, ($5 / 1024) / mb, $6, $7 / 1024
  }'
