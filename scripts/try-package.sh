#!/usr/bin/env bash
# Installs the built package on this machine, uses it as an ordinary user from
# another folder, and removes it again. Needs root (apt-get, useradd).
#   scripts/try-package.sh [vedaris_VERSION_amd64.deb]
set -uo pipefail
cd "$(dirname "$0")/.."
DEB=$(realpath "${1:-$(ls vedaris_*_amd64.deb | head -n 1)}")
USER_NAME=vedaris-try
passed=0
failed=0
check() {
    local name=$1
    shift
    if "$@"; then passed=$((passed + 1)); echo "ok    $name"; else failed=$((failed + 1)); echo "FAIL  $name"; fi
}
as_user() { runuser -u "$USER_NAME" -- env HOME="$HOMEDIR" XDG_RUNTIME_DIR= "$@"; }

marker=$(mktemp)
apt-get install -y "$DEB" >/dev/null 2>&1 || { echo "try-package: apt-get install failed"; exit 1; }
useradd -m "$USER_NAME" 2>/dev/null
HOMEDIR=$(getent passwd "$USER_NAME" | cut -d: -f6)
WORK=$HOMEDIR/work
trap 'userdel -r "$USER_NAME" >/dev/null 2>&1; rm -f "$marker"' EXIT
mkdir -p "$WORK" && cp samples/Пример.diplom "$WORK/" && chown -R "$USER_NAME" "$WORK"
touch "$marker"

check "vedaris-cli --version" bash -c "runuser -u $USER_NAME -- /usr/bin/vedaris-cli --version | grep -qx 'vedaris-cli [0-9.]*'"
check "vedaris --version without a display" bash -c "runuser -u $USER_NAME -- env -u DISPLAY /usr/bin/vedaris --version | grep -qx 'vedaris [0-9.]*'"
check "show of the sample from another folder" bash -c "cd '$WORK' && runuser -u $USER_NAME -- env HOME='$HOMEDIR' vedaris-cli show Пример.diplom >'$WORK/out.tsv' 2>/dev/null"
check "the sample's 100 records" bash -c "[ \$(wc -l <'$WORK/out.tsv') -eq 100 ]"
check "the user's copy of the reference folder" test -f "$HOMEDIR/.local/share/vedaris/Files/MEKOlevels.xml"
check "the copy is the user's" bash -c "[ \$(stat -c %U '$HOMEDIR/.local/share/vedaris/Files/MEKOAttrib.xml') = $USER_NAME ]"
check "save as the user" bash -c "cd '$WORK' && runuser -u $USER_NAME -- env HOME='$HOMEDIR' vedaris-cli save Пример.diplom >/dev/null 2>&1"
check "pdf as the user, through the helper" bash -c "cd '$WORK' && runuser -u $USER_NAME -- env HOME='$HOMEDIR' vedaris-cli pdf Пример.diplom >/dev/null 2>&1 && head -c 5 '$WORK/Пример.pdf' | grep -q '%PDF-'"
check "xlsx as the user, through the helper" bash -c "cd '$WORK' && runuser -u $USER_NAME -- env HOME='$HOMEDIR' vedaris-cli xlsx Пример.diplom >/dev/null 2>&1 && [ -s '$WORK/Пример.xlsx' ]"
check "nothing written under /usr" bash -c "[ -z \"\$(find /usr -newer '$marker' -type f 2>/dev/null | head -n 1)\" ]"
check "the menu entry is valid" bash -c "! command -v desktop-file-validate >/dev/null || desktop-file-validate /usr/share/applications/vedaris.desktop"
# Without a desktop xdg-mime asks file(1); GLib reads the shared MIME database as desktops do.
check ".diplom is a known file type" bash -c "! command -v gio >/dev/null || runuser -u $USER_NAME -- gio info -a standard::content-type '$WORK/Пример.diplom' | grep -q 'application/x-vedaris-diplom'"
check "vedaris opens .diplom" bash -c "! command -v xdg-mime >/dev/null || [ \"\$(XDG_CURRENT_DESKTOP=X-Generic xdg-mime query default application/x-vedaris-diplom)\" = vedaris.desktop ]"

apt-get remove -y vedaris >/dev/null 2>&1
check "removed cleanly" bash -c "[ ! -e /usr/bin/vedaris ] && [ ! -e /usr/share/vedaris ] && [ ! -e /usr/libexec/vedaris ]"
echo "try-package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
