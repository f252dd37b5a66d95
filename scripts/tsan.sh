#!/usr/bin/env bash
# The work done on every core (fill, cleaning, duplicate search, sort, search, export, show, merge)
# under ThreadSanitizer: builds the tests and vedaris-cli with clang-14 and
# -fsanitize=thread into build-tsan/, runs the tests that reach that work and
# the commands on a generated document, and fails on any race report in our
# code, and on a program that fails or that the sanitizer cannot run. Qt
# itself is not instrumented: reports from its own thread pool alone (no
# frame of ours) are left aside.
#   scripts/tsan.sh [RECORDS]      default 100000; JOBS=N builds on N cores
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
RECORDS=${1:-100000}
BUILD=$ROOT/build-tsan
TESTS=(test_in_order_runs test_document test_legacy_merge test_exchange test_ui_grid test_ui_main)
started=$(date +%s)

./scripts/install-deps.sh clang-14 libclang-rt-14-dev llvm-14 || exit 1
# The reports name our functions only when the symbolizer is found.
export PATH=/usr/lib/llvm-14/bin:$PATH

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEDARIS_TESTS=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >"$WORK/build.log" 2>&1 &&
    cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" --target "${TESTS[@]}" vedaris-cli >>"$WORK/build.log" 2>&1 ||
    { tail -n 40 "$WORK/build.log"; echo "tsan: the build failed"; exit 1; }

# This sanitizer maps its shadow memory at fixed addresses, which the wider
# address randomization of newer kernels can take: the programs then run
# without it where the system lets them.
NORANDOM=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
    NORANDOM=(setarch "$(uname -m)" -R)
fi

failed=0
# name, then the command. Its stderr is searched for reports that name our
# code; a report stops nothing (the exit status 66 says only that there were
# reports), any other failure fails the run.
run() {
    local name=$1
    shift
    local status=0
    TSAN_OPTIONS="halt_on_error=0 report_signal_unsafe=0 exitcode=66" "${NORANDOM[@]}" "$@" >"$WORK/out" 2>"$WORK/err" ||
        status=$?
    local ours
    ours=$(awk '/WARNING: ThreadSanitizer/{b=""; on=1} on{b=b"\n"$0} /^SUMMARY/{if (b ~ /vedaris::/) n++; on=0} END{print n+0}' "$WORK/err")
    if grep -qE 'FATAL: ThreadSanitizer|ThreadSanitizer: CHECK failed|ThreadSanitizer:DEADLYSIGNAL' "$WORK/err"; then
        echo "FAIL  $name: the sanitizer stopped it"
        grep -m 3 -E 'ThreadSanitizer' "$WORK/err"
        failed=$((failed + 1))
    elif [ "$status" -ne 0 ] && [ "$status" -ne 66 ]; then
        echo "FAIL  $name: exit status $status"
        tail -n 20 "$WORK/out" "$WORK/err"
        failed=$((failed + 1))
    elif [ "$ours" -ne 0 ]; then
        echo "RACE  $name: $ours reports"
        failed=$((failed + 1))
    else
        echo "ok    $name"
    fi
}

# First, that a race in our code is seen and named: without it every run
# below would pass whatever happens.
cat >"$WORK/probe.cpp" <<'EOF'
#include <thread>
namespace vedaris { int Shared; void Bump() { ++Shared; } }
int main() { std::thread a(vedaris::Bump), b(vedaris::Bump); a.join(); b.join(); return 0; }
EOF
clang++-14 -fsanitize=thread -g -O1 "$WORK/probe.cpp" -o "$WORK/probe" || { echo "tsan: the probe does not build"; exit 1; }
run probe "$WORK/probe" >"$WORK/probe.out"
if ! grep -q '^RACE' "$WORK/probe.out"; then
    cat "$WORK/probe.out" "$WORK/err"
    echo "tsan: a race in our code is not reported; nothing below could be trusted"
    exit 1
fi
failed=0

# Test functions that start a helper process: this sanitizer (clang 14) fails
# its own check in the child of a fork made while other threads run, and the
# helper's paths are covered by the ordinary test run.
FORKING='^(settingsDialogsStoreThroughTheWindow)$'
for t in "${TESTS[@]}"; do
    mapfile -t functions < <(QT_QPA_PLATFORM=offscreen "${NORANDOM[@]}" "$BUILD/tests/$t" -functions 2>/dev/null |
        sed 's/()$//' | grep -vE "$FORKING")
    [ ${#functions[@]} -gt 0 ] || { echo "FAIL  $t: no test functions listed"; failed=$((failed + 1)); continue; }
    run "$t" env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" "$BUILD/tests/$t" "${functions[@]}"
done
python3 bench/gen_document.py "$RECORDS" "$WORK/doc.diplom" >/dev/null 2>&1 || { echo "tsan: no document"; exit 1; }
for c in show export stats save; do
    run "vedaris-cli $c" bash -c "cd '$WORK' && exec '$BUILD/vedaris-cli' --files '$ROOT/Files' $c doc.diplom"
done
echo "tsan: $failed failed or with races ($(( $(date +%s) - started )) s)"
[ "$failed" -eq 0 ]
