#!/usr/bin/env bash
# The Debian package: its control fields, the files it installs (and that it
# installs nothing outside /usr), its menu entry, software-centre entry and file
# type as the desktop tools read them, and no lintian error.
#   tests/package/check.sh vedaris_VERSION_amd64.deb
# Needs dpkg-deb, lintian, desktop-file-validate, appstreamcli and xmllint
# (scripts/package.sh installs them); a missing one fails the check.
set -uo pipefail
DEB=$1
for tool in dpkg-deb lintian desktop-file-validate appstreamcli xmllint; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing"; exit 1; }
done
VERSION=$(sed -n 's/^project(Vedaris VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $name"; fi
}
field() { [ "$(dpkg-deb --field "$DEB" "$1")" = "$2" ] || { echo "  $1: $(dpkg-deb --field "$DEB" "$1")"; return 1; }; }
depends() { dpkg-deb --field "$DEB" Depends | grep -q "$1" || { echo "  Depends lacks $1"; return 1; }; }
# Runs a validator, showing what it says only when it fails.
quiet() { local out; out=$("$@" 2>&1) || { printf '%s\n' "$out" | sed 's/^/  /'; return 1; }; }
has() { grep -qx "$1" "$LIST" || { echo "  no $1 in the package"; return 1; }; }

LIST=$(mktemp)
TREE=$(mktemp -d)
trap 'rm -rf "$LIST" "$TREE"' EXIT
dpkg-deb --contents "$DEB" | awk '{print $6}' | sed 's|^\./|/|' >"$LIST"
dpkg-deb -x "$DEB" "$TREE"

check "package name" field Package vedaris
check "version from the project" field Version "$VERSION"
check "architecture" field Architecture amd64
check "section" field Section misc
check "libraries found by dpkg-shlibdeps" depends 'libqt6widgets6 (>='
check "FreeXL for the helper" depends libfreexl1
check "libzip for the helper" depends libzip4
check "platform plugins" depends qt6-qpa-plugins
check "xdg-mime's file type reader without a desktop" depends libfile-mimeinfo-perl
for f in /usr/bin/vedaris /usr/bin/vedaris-cli /usr/libexec/vedaris/vedaris-xls /usr/libexec/vedaris/vedaris-report \
         /usr/share/vedaris/Files/MEKOlevels.xml /usr/share/vedaris/Files/MEKOtypes.xml \
         /usr/share/vedaris/Files/MEKOSchools.xml /usr/share/vedaris/Files/MEKOspec.xls \
         /usr/share/vedaris/Files/Инструкция.html \
         /usr/share/applications/vedaris.desktop /usr/share/mime/packages/vedaris.xml \
         /usr/share/metainfo/org.example.vedaris.metainfo.xml /usr/share/icons/hicolor/scalable/apps/vedaris.svg \
         /usr/share/icons/hicolor/48x48/apps/vedaris.png /usr/share/icons/hicolor/256x256/apps/vedaris.png \
         /usr/share/man/man1/vedaris.1.gz /usr/share/man/man1/vedaris-cli.1.gz \
         /usr/share/doc/vedaris/copyright /usr/share/doc/vedaris/changelog.gz; do
    check "installs $f" has "$f"
done
check "nothing outside /usr" bash -c "! grep -v '^/usr/' '$LIST' | grep -v '^/$' | grep -q ."
check "the desktop entry claims .diplom" grep -qx 'MimeType=application/x-vedaris-diplom;' "$TREE/usr/share/applications/vedaris.desktop"
check "the desktop entry is valid" quiet desktop-file-validate "$TREE/usr/share/applications/vedaris.desktop"
# Warnings count: a software centre may skip a component that has any.
check "the software-centre entry validates without warnings" \
    quiet appstreamcli validate --no-net "$TREE/usr/share/metainfo/org.example.vedaris.metainfo.xml"
check "the software-centre entry and its desktop entry together" quiet appstreamcli validate-tree --no-net "$TREE"
check "the file type is well-formed XML with the *.diplom glob" \
    bash -c "[ \"\$(xmllint --xpath 'string(//*[local-name()=\"mime-type\"][@type=\"application/x-vedaris-diplom\"]/*[local-name()=\"glob\"]/@pattern)' '$TREE/usr/share/mime/packages/vedaris.xml')\" = '*.diplom' ]"
check "no lintian error" lintian --fail-on error "$DEB"
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
