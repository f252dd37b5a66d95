#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh -DVEDARIS_WERROR=ON
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j "$(nproc)"
cd ..
# The work on every core under ThreadSanitizer: no race in our code.
./scripts/tsan.sh
# Every reader of outside files, fuzzed a short while from its seeds.
./scripts/fuzz.sh 30
# The Debian package builds and holds what it should.
./scripts/package.sh
tests/package/check.sh vedaris_*_amd64.deb
