#!/usr/bin/env bash
# Builds the Debian package vedaris_VERSION_amd64.deb in the project folder:
# a release build in build-package/, installed under /usr by CPack.
set -euo pipefail
cd "$(dirname "$0")/.."
# The build, and the tools tests/package/check.sh reads the package with.
./scripts/install-deps.sh dpkg-dev file lintian desktop-file-utils appstream
# Files and folders of the package get the usual modes, whatever the checkout had.
umask 022
# The distribution's hardening: fortified calls, stack protector, read-only relocations.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DVEDARIS_TESTS=OFF \
      "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
      "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now" >/dev/null
cmake --build build-package --parallel "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
deb=$(ls build-package/vedaris_*_amd64.deb)
mv "$deb" .
echo "$(basename "$deb")"
