#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, AddressSanitizer and UBSan, and
# runs each for SECONDS (default 30) on its corpus, all at once. The corpus
# grows in build-fuzz/corpus/NAME, seeded from the samples and test fixtures;
# an input that crashes, hangs or allocates without bound is kept in
# build-fuzz/artifacts and fails the run.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
shift || true
ROOT=$PWD
OUT=$ROOT/build-fuzz

./scripts/install-deps.sh clang-14 libclang-rt-14-dev llvm-14

cmake -S . -B "$OUT" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEDARIS_FUZZ=ON \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$OUT" --target vedaris_fuzzers

# harness: dictionary, then the seed files
declare -A DICT=(
  [document]=document [exchange]=exchange [legacy]=legacy [spreadsheet]= [handover]=handover [backups]=backups [store]=
  [items]=classifier [schools]=classifier [attrib]=classifier [columns]=classifier [specfile]=classifier
  [csv]=csv [import]=csv [tablexml]=tablexml [tablezip]=)
declare -A SEEDS=(
  [document]="samples/Пример.diplom tests/data/hostile/cronly.diplom tests/data/cli/merge_a.diplom tests/data/cli/merge_b.diplom"
  [exchange]="tests/data/exchange/export_golden.xml tests/data/cli/sample.export.xml"
  [legacy]="tests/data/cli/legacy.kmFL"
  [handover]="$(ls tests/data/handover/*.bin | tr '\n' ' ')"
  [backups]="$(ls fuzz/seeds/backups/* | tr '\n' ' ')"
  [store]="tests/data/hostile/cronly.diplom tests/data/cli/merge_a.diplom"
  [spreadsheet]="tests/data/spec/reference.xls Files/MEKOspec.xls $(ls tests/data/hostile/*.xls | tr '\n' ' ')"
  [items]="Files/MEKOlevels.xml Files/MEKOtypes.xml"
  [schools]="Files/MEKOSchools.xml"
  [attrib]="Files/MEKOAttrib.xml"
  [columns]="Files/MEKOColumns.xml"
  [specfile]="Files/MEKOspec.xml"
  [csv]="$(ls fuzz/seeds/csv/* tests/data/lists/*.csv | tr '\n' ' ')"
  [import]="$(ls tests/data/lists/*.csv | tr '\n' ' ')"
  [tablexml]="$(ls fuzz/seeds/tablexml/* | tr '\n' ' ')"
  [tablezip]="$(ls tests/data/lists/*.xlsx tests/data/lists/*.ods | grep -v bomb | tr '\n' ' ')")
HARNESSES=("$@")
[ ${#HARNESSES[@]} -gt 0 ] || HARNESSES=(document exchange legacy spreadsheet handover backups store items schools attrib columns specfile csv import tablexml tablezip)

# The regression inputs kept in the tests are seeds too: they must stay harmless.
mkdir -p "$OUT/artifacts" "$OUT/logs"
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for h in "${HARNESSES[@]}"; do
  corpus=$OUT/corpus/$h
  mkdir -p "$corpus"
  for s in ${SEEDS[$h]}; do cp -n "$s" "$corpus/seed-$(basename "$s")"; done
  dict=()
  [ -z "${DICT[$h]}" ] || dict=(-dict="$ROOT/fuzz/dict/${DICT[$h]}.dict")
  (cd "$OUT" && exec "./fuzz/fuzz_$h" "${dict[@]}" -max_total_time="$SECONDS_EACH" -timeout=25 \
        -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 -print_final_stats=1 \
        -artifact_prefix="$OUT/artifacts/$h-" "$corpus" >"$OUT/logs/$h.log" 2>&1) &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
done

printf '%-12s %12s %10s %8s\n' harness executions corpus faults
for h in "${HARNESSES[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/logs/$h.log" | grep -o '[0-9]*$' || echo "?")
  faults=$(find "$OUT/artifacts" -name "$h-*" | wc -l)
  printf '%-12s %12s %10s %8s\n' "$h" "${runs:-?}" "$(ls "$OUT/corpus/$h" | wc -l)" "$faults"
  [ "$faults" -eq 0 ] || { failed=1; echo "  see $OUT/logs/$h.log"; }
done
exit $failed
