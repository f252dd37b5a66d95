#!/usr/bin/env bash
# Times `vedaris-cli show` and `vedaris-cli save` on generated documents beside
# the plain baseline `iconv -f cp1251 -t utf-8` over the same file; then
# `export`, reading the exchange file back (`show Export_NAME.xml`) beside the
# plain parse `xmllint --noout` of that file, and `stats`. Prints elapsed time
# and peak resident memory for each size.
#
# Targets, for 1 000 000 records:
#   - show takes at most 4x the time of iconv over the same file;
#   - the peak memory of show stays within 3x the file size;
#   - reading the exchange file back takes at most 3x the time of xmllint;
#   - export and stats take at most 3x the time of show of the .diplom.
#
# Usage: bench/run.sh [SIZES...]        (default: 10000 100000 1000000)
#
# Builds nothing: it expects build/vedaris-cli (./scripts/build.sh). The
# environment variable VEDARIS_CLI names another binary to measure.
# Documents are generated once into bench/out/doc_N.diplom (seed 1) and kept;
# delete them to regenerate. The commands run inside bench/out, so Error.txt,
# the saved copies, the exchange files and the statistics reports land there.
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
command -v xmllint >/dev/null || { echo "run.sh: xmllint not found (Debian package \"libxml2-utils\")" >&2; exit 1; }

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
xrows=()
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

  # The exchange file is written beside the document, so it is Export_doc_N.xml here.
  xml=Export_doc_$n.xml
  rm -f "$xml"
  measure "export_$n" "$cli" --files "$files" export "$doc"
  t_export=$SECS
  m_export=$PEAK_KB
  [ -f "$xml" ] || { echo "run.sh: export wrote no $xml" >&2; exit 1; }
  cat "$xml" > /dev/null

  measure "xmllint_$n" xmllint --noout "$xml"
  t_xmllint=$SECS

  measure "readxml_$n" "$cli" --files "$files" show "$xml"
  t_readxml=$SECS
  m_readxml=$PEAK_KB

  measure "stats_$n" "$cli" --files "$files" stats "$doc"
  t_stats=$SECS
  m_stats=$PEAK_KB

  xrows+=("$n $t_show $t_export $m_export $t_xmllint $t_readxml $m_readxml $t_stats $m_stats")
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

echo
printf '%s\n' "${xrows[@]}" | awk '
  function ratio(a, b) { return (b > 0) ? sprintf("%.1f", a / b) : "-" }
  BEGIN {
    printf "%9s %9s %12s %10s %11s %13s %8s %11s %15s %13s %14s\n", "records", "export s", "export/show",
           "xmllint s", "read xml s", "read/xmllint", "stats s", "stats/show", "export peak MB",
           "read peak MB", "stats peak MB"
  }
  {
    printf "%9d %9.2f %12s %10.2f %11.2f %13s %8.2f %11s %15.1f %13.1f %14.1f\n", $1, $3, ratio($3, $2),
           $5, $6, ratio($6, $5), $8, ratio($8, $2), $4 / 1024, $7 / 1024, $9 / 1024
  }'
