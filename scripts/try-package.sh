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
# Runs a validator, showing what it says only when it fails.
quiet() { local out; out=$("$@" 2>&1) || { printf '%s\n' "$out" | sed 's/^/      /'; return 1; }; }
as_user() { runuser -u "$USER_NAME" -- env HOME="$HOMEDIR" XDG_RUNTIME_DIR= "$@"; }

# The desktop tools the checks ask, each from its Debian package; none is
# skipped, so a check never passes for want of its tool. Only these are
# installed here, so that the package's own Depends bring what the program needs.
tools=(desktop-file-validate:desktop-file-utils gio:libglib2.0-bin xdg-mime:xdg-utils appstreamcli:appstream)
want=()
for t in "${tools[@]}"; do command -v "${t%%:*}" >/dev/null || want+=("${t#*:}"); done
if [ ${#want[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${want[@]}" >/dev/null 2>&1 \
        || { echo "try-package: could not install ${want[*]}"; exit 1; }
fi
for t in "${tools[@]}"; do
    command -v "${t%%:*}" >/dev/null || { echo "try-package: ${t%%:*} (package ${t#*:}) is missing"; exit 1; }
done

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
check "the menu entry is valid" quiet desktop-file-validate /usr/share/applications/vedaris.desktop
check "the software-centre entry validates without warnings" \
    quiet appstreamcli validate --no-net /usr/share/metainfo/org.example.vedaris.metainfo.xml
# GLib reads the shared MIME database as desktops and their file managers do.
check ".diplom is a known file type to GIO" bash -c "runuser -u $USER_NAME -- gio info -a standard::content-type '$WORK/Пример.diplom' | grep -q 'application/x-vedaris-diplom'"
# Without a desktop environment (nothing in the environment names one) xdg-mime
# asks mimetype(1), which the package depends on; file(1) would say octet-stream.
# mimetype reads a file name in the locale's encoding: a UTF-8 one, as sessions have.
check ".diplom is a known file type to xdg-mime without a desktop" bash -c "[ \"\$(runuser -u $USER_NAME -- env -i PATH=/usr/bin:/bin HOME='$HOMEDIR' LANG=C.UTF-8 xdg-mime query filetype '$WORK/Пример.diplom')\" = application/x-vedaris-diplom ]"
check "vedaris opens .diplom" bash -c "[ \"\$(runuser -u $USER_NAME -- env -i PATH=/usr/bin:/bin HOME='$HOMEDIR' XDG_CURRENT_DESKTOP=X-Generic xdg-mime query default application/x-vedaris-diplom)\" = vedaris.desktop ]"

apt-get remove -y vedaris >/dev/null 2>&1
check "removed cleanly" bash -c "[ ! -e /usr/bin/vedaris ] && [ ! -e /usr/share/vedaris ] && [ ! -e /usr/libexec/vedaris ]"
echo "try-package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
