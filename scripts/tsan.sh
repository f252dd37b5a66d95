#!/usr/bin/env bash
# The work done on every core (fill, cleaning, duplicate search, sort, search, export, show, merge)
# under ThreadSanitizer: builds the tests and vedaris-cli with clang-14 and
# -fsanitize=thread into build-tsan/, runs the tests that reach that work and
# the commands on a generated document, and fails on any race report in our
# code. Qt itself is not instrumented: reports from its own thread pool alone
# (no frame of ours) are left aside.
#   scripts/tsan.sh [RECORDS]      default 100000
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
RECORDS=${1:-100000}
BUILD=$ROOT/build-tsan
CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEDARIS_TESTS=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=thread -g" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null || exit 1
cmake --build "$BUILD" -j"$(nproc)" --target test_document test_legacy_merge test_exchange test_ui_grid test_ui_main vedaris-cli \
    >/dev/null || exit 1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failed=0
# name, then the command; its stderr is searched for reports that name our code
run() {
    local name=$1
    shift
    TSAN_OPTIONS="halt_on_error=0 report_signal_unsafe=0" "$@" >/dev/null 2>"$WORK/err"
    local ours
    ours=$(awk '/WARNING: ThreadSanitizer/{b=""; on=1} on{b=b"\n"$0} /^SUMMARY/{if (b ~ /vedaris::/) n++; on=0} END{print n+0}' "$WORK/err")
    if [ "$ours" -eq 0 ]; then
        echo "ok    $name"
    else
        echo "RACE  $name: $ours reports"
        failed=$((failed + 1))
    fi
}
for t in test_document test_legacy_merge test_exchange test_ui_grid test_ui_main; do
    run "$t" env QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$WORK/config" "$BUILD/tests/$t"
done
python3 bench/gen_document.py "$RECORDS" "$WORK/doc.diplom" >/dev/null 2>&1
for c in show export stats save; do
    run "vedaris-cli $c" bash -c "cd '$WORK' && exec '$BUILD/vedaris-cli' --files '$ROOT/Files' $c doc.diplom"
done
echo "tsan: $failed with races"
[ "$failed" -eq 0 ]
