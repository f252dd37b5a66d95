#!/usr/bin/env bash
# Installs what is needed, builds and starts Ведарис with the sample Files folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
cd samples
exec ../build/vedaris "$@"
