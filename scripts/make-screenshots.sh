#!/usr/bin/env bash
# Regenerates the screenshots of the user manual and the README, Files/img/*.png.
#
#     ./scripts/make-screenshots.sh            # builds with scripts/build.sh first
#     VEDARIS_BIN=path/to/vedaris ./scripts/make-screenshots.sh   # vedaris-cli beside it
#     SHOTS_DISPLAY=83 ./scripts/make-screenshots.sh   # on this display number
#
# The program runs under Xvfb on a scratch copy: the executable beside a copy of
# the repository's classifier folder Files, and the sample document in a scratch
# folder, so nothing in the repository except Files/img is written. There is no
# window manager, so the script draws a plain title bar (the window's real
# caption) above each dialog it shows. The program's settings (recent files),
# its data folder and its hand-over socket are scratch folders too, so a
# program of the user's own is neither touched nor handed a file. Needs Xvfb,
# xdotool, ImageMagick, pdftoppm (the PDF page) and python3 (for the large
# document behind the wait window); setxkbmap helps typing Russian text.
set -euo pipefail
cd "$(dirname "$0")/.."
REPO=$PWD
OUT=$REPO/Files/img

for tool in Xvfb xdotool import convert python3 fc-match pdftoppm; do
  command -v "$tool" >/dev/null 2>&1 || { echo "make-screenshots: $tool is missing" >&2; exit 1; }
done
if [ -z "${VEDARIS_BIN:-}" ]; then
  ./scripts/build.sh >/dev/null
  VEDARIS_BIN=$REPO/build/vedaris
fi
[ -x "$VEDARIS_BIN" ] || { echo "make-screenshots: no program at $VEDARIS_BIN" >&2; exit 1; }
# vedaris-cli beside it writes the PDF of a record taller than a page.
CLI=$(dirname "$VEDARIS_BIN")/vedaris-cli
[ -x "$CLI" ] || { echo "make-screenshots: no vedaris-cli beside $VEDARIS_BIN" >&2; exit 1; }

FONT=$(fc-match -f '%{file}' 'DejaVu Sans:bold')
WORK=$(mktemp -d /tmp/vedaris-shots.XXXXXX)
PROG=$WORK/prog            # the executable and its Files folder
# Where the clerk keeps the documents; its path shows in some messages.
DOCS=/tmp/Реестр
OWN_DOCS=
if [ -e "$DOCS" ]; then DOCS=$WORK/Реестр; else OWN_DOCS=$DOCS; fi
SHOT=$WORK/shots
mkdir -p "$PROG/Files" "$DOCS" "$SHOT" "$OUT" "$WORK/config" "$WORK/data" "$WORK/run"
chmod 700 "$WORK/run"
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_RUNTIME_DIR=$WORK/run
# A new document goes to the documents folder until a file dialog picks one: here, the clerk's folder.
printf 'XDG_DOCUMENTS_DIR="%s"\n' "$DOCS" >"$WORK/config/user-dirs.dirs"
# Error.txt is opened for the clerk: here nothing is to show it.
export BROWSER=true
cp "$VEDARIS_BIN" "$PROG/vedaris"
# The spreadsheet reader of the specialty editor, found beside the program.
[ -x "$(dirname "$VEDARIS_BIN")/vedaris-xls" ] && cp "$(dirname "$VEDARIS_BIN")/vedaris-xls" "$PROG/"
cp "$REPO"/Files/MEKO* "$PROG/Files/"
cp "$REPO/samples/Пример.diplom" "$DOCS/"

# A free display number.
DISPLAY_NO=${SHOTS_DISPLAY:-90}
while [ -e "/tmp/.X$DISPLAY_NO-lock" ] || [ -e "/tmp/.X11-unix/X$DISPLAY_NO" ]; do
  DISPLAY_NO=$((DISPLAY_NO + 1))
done
export DISPLAY=:$DISPLAY_NO
XVFB_PID=
APP_PID=
HOLDER_PID=
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$HOLDER_PID" ] && kill "$HOLDER_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
  [ -n "$OWN_DOCS" ] && rm -rf "$OWN_DOCS"
  return 0
}
trap cleanup EXIT
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
sleep 1
# With Cyrillic in the keyboard layout xdotool types Russian text reliably;
# without it letters typed quickly can get lost.
if command -v setxkbmap >/dev/null 2>&1; then
  setxkbmap -layout us,ru
else
  echo "make-screenshots: setxkbmap is missing; Russian text may be typed with gaps" >&2
fi

# --- helpers -----------------------------------------------------------------

# Stops with a message; the screen at that moment is kept for a look.
fail() {
  import -window root /tmp/vedaris-shots-failure.png 2>/dev/null || true
  echo "make-screenshots: $1 (the screen: /tmp/vedaris-shots-failure.png)" >&2
  exit 1
}

# The id of the visible window whose caption is exactly $1 (the newest one).
win() {
  local pattern
  pattern=$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')
  { xdotool search --onlyvisible --name "^${pattern}\$" 2>/dev/null || true; } | tail -1
}

# Waits until a window with caption $1 is shown; prints its id.
wait_win() {
  local id
  for _ in $(seq 1 "${2:-100}"); do
    id=$(win "$1")
    if [ -n "$id" ]; then sleep 0.4; echo "$id"; return; fi
    sleep 0.1
  done
  fail "window \"$1\" did not appear"
}

# Waits until no window with caption $1 is shown.
wait_gone() {
  for _ in $(seq 1 100); do
    [ -z "$(win "$1")" ] && { sleep 0.3; return; }
    sleep 0.1
  done
  fail "window \"$1\" did not close"
}

# Waits until window $1 is no longer shown.
wait_closed() {
  for _ in $(seq 1 100); do
    { xdotool search --onlyvisible --name . 2>/dev/null || true; } | grep -qx "$1" || { sleep 0.3; return; }
    sleep 0.1
  done
  fail "window $1 did not close"
}

# The id of a shown message box (caption "Ведарис", not the main window), waiting
# up to $1 tenths of a second; fails when none comes.
find_msg() {
  local id
  for _ in $(seq 1 "$1"); do
    id=$({ xdotool search --onlyvisible --name '^Ведарис$' 2>/dev/null || true; } | { grep -vx "${MAIN:-none}" || true; } | tail -1)
    if [ -n "$id" ]; then sleep 0.4; echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
wait_msg() { find_msg "${1:-100}" || fail "no message box appeared"; }

# Answers with Enter every message box that comes within a few seconds.
answer_msgs() {
  local id
  while id=$(find_msg 30); do
    xdotool key Return
    wait_closed "$id"
  done
  return 0
}

# The main window's caption as it is now.
main_caption() { xdotool getwindowname "$MAIN"; }

# Sets X Y W H to the geometry of window $1.
geom() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  X=$X; Y=$Y; W=$WIDTH; H=$HEIGHT
}

click() { xdotool mousemove "$1" "$2" click "${3:-1}"; sleep "${4:-0.8}"; }
key() { xdotool key "$@"; sleep 0.3; }
# Replaces the text of the focused field and presses Enter (the editor's next field).
field() { xdotool key ctrl+a; xdotool type --delay 80 "$1"; xdotool key Return; sleep 0.15; }

snap() { import -window root "$SHOT/$1.png"; }

TITLE_H=24
# Draws a title bar with caption $3 and a frame around window $2 on shot $1;
# widens the crop box BOX_* to hold it.
frame() {
  local img=$SHOT/$1.png
  geom "$2"
  convert "$img" \
    -fill '#34587c' -stroke none -draw "rectangle $((X - 1)),$((Y - TITLE_H)) $((X + W)),$((Y - 1))" \
    -fill none -stroke '#34587c' -draw "rectangle $((X - 1)),$((Y - TITLE_H)) $((X + W)),$((Y + H))" \
    -fill white -stroke none -font "$FONT" -pointsize 12 -annotate "+$((X + 8))+$((Y - 7))" "$3" \
    -pointsize 14 -annotate "+$((X + W - 18))+$((Y - 6))" "×" \
    "$img"
  box "$((X - 1))" "$((Y - TITLE_H))" "$((X + W))" "$((Y + H))"
}

# Extends the crop box by the rectangle x1 y1 x2 y2 (inclusive).
box() {
  if [ -z "${BOX_X1:-}" ]; then BOX_X1=$1; BOX_Y1=$2; BOX_X2=$3; BOX_Y2=$4; return; fi
  [ "$1" -lt "$BOX_X1" ] && BOX_X1=$1
  [ "$2" -lt "$BOX_Y1" ] && BOX_Y1=$2
  [ "$3" -gt "$BOX_X2" ] && BOX_X2=$3
  [ "$4" -gt "$BOX_Y2" ] && BOX_Y2=$4
  return 0
}

# Crops shot $1 to the crop box and stores it as Files/img/$2.png.
save() {
  convert "$SHOT/$1.png" -crop "$((BOX_X2 - BOX_X1 + 1))x$((BOX_Y2 - BOX_Y1 + 1))+$BOX_X1+$BOX_Y1" +repage \
    -strip +dither -colors 256 -define png:compression-level=9 "PNG8:$OUT/$2.png"
  unset BOX_X1 BOX_Y1 BOX_X2 BOX_Y2
  echo "  $2.png $(identify -format '%wx%h' "$OUT/$2.png") $(($(stat -c %s "$OUT/$2.png") / 1024)) KB"
}

# Takes one picture: the windows given as pairs of id and caption, framed, cropped.
picture() {
  local name=$1; shift
  snap "$name"
  while [ $# -gt 0 ]; do frame "$name" "$1" "$2"; shift 2; done
  save "$name" "$name"
}

# Positions inside the main window (its menu bar and tool bar).
main_xy() { geom "$MAIN"; MX=$X; MY=$Y; }
menu_at() { main_xy; click $((MX + $1)) $((MY + 8)) 1 0.6; }         # a menu title
tool() { main_xy; click $((MX + $1)) $((MY + 41)) 1 "${2:-0.8}"; }   # a tool button
MENU_NASTR=43; MENU_FILE=108; MENU_EDIT=162; MENU_SERVIS=331
# The items of the menu "Файл", from the top of the main window.
SERVIS_CHECK=95
FILE_RECENT=73; FILE_IMPORT=96; FILE_RESTORE=184; FILE_PREVIEW=207; FILE_PDF=251; FILE_EXCEL=273
TOOL_NEW=24; TOOL_OPEN=65; TOOL_SAVE=106; TOOL_CLOSE=146; TOOL_ADD=194; TOOL_DELETE=235; TOOL_SEARCH=622; TOOL_EXIT=670

# Chooses $1 in the open-file dialog, which shows the folder $DOCS. Should a
# typed letter get lost, the dialog says the file is not found; then the name
# is typed again.
open_document() {
  local dlg
  tool $TOOL_OPEN
  dlg=$(wait_win "Открыть")
  for _ in 1 2 3; do
    xdotool key ctrl+a; xdotool type --delay 30 "$1"; xdotool key Return
    for _ in $(seq 1 20); do
      { xdotool search --onlyvisible --name . 2>/dev/null || true; } | grep -qx "$dlg" || return 0
      sleep 0.05
    done
    key Return   # closes the note "Файл не найден"
  done
  fail "the file dialog did not take $1"
}

# --- the pictures ------------------------------------------------------------

echo "Screenshots into $OUT:"
cd "$DOCS"
"$PROG/vedaris" >"$WORK/vedaris.log" 2>&1 &
APP_PID=$!

# The About box, shown first at every start; any click closes it.
ABOUT=$(wait_win 'О программе "Ведарис"')
picture about "$ABOUT" 'О программе "Ведарис"'
geom "$ABOUT"; click $((X + W / 2)) $((Y + H / 2))
MAIN=$(wait_win "Ведарис")   # the main window, the same for the whole run

# A new document: the name question.
tool $TOOL_NEW
DLG=$(wait_win "Создать файл")
xdotool type --delay 30 "Выпуск 2025"
xdotool key Home End                      # the whole name in view
sleep 0.3
picture new-file "$DLG" "Создать файл"
key Return
MSG=$(wait_win "Ведарис")   # "Файл ... создан"
key Return
wait_closed "$MSG"
tool $TOOL_CLOSE

# The sample document, one row selected.
open_document "Пример.diplom"
wait_win 'Ведарис - "Пример"' >/dev/null
main_xy
click $((MX + 300)) $((MY + 153)) 1 0.5     # the fourth row
picture main "$MAIN" 'Ведарис - "Пример"'

# The tool bar with the hint of the add button.
main_xy
xdotool mousemove $((MX + TOOL_ADD)) $((MY + 41)); sleep 1.8
snap toolbar
box "$MX" "$MY" $((MX + 840)) $((MY + 95))
save toolbar toolbar
xdotool mousemove $((MX + 500)) $((MY + 400)); sleep 0.5

# Search by keyboard: Ctrl+F selects the search box, Enter finds the next row
# and leaves the focus in the box; twice here, to the second "Лукаш...".
key ctrl+f
xdotool type --delay 80 "лукаш"
key Return
key Return
picture search "$MAIN" "$(main_caption)"
# Esc goes back to the grid on the row found; three cells to the right is the
# surname, and Shift+F10 opens the column menu of that cell.
key Escape
key Right Right Right
key shift+F10
sleep 0.4
snap sort-menu
main_xy; box "$MX" $((MY + 180)) $((MX + 760)) $((MY + 320))
save sort-menu sort-menu
key Escape
main_xy
click $((MX + 497)) $((MY + 41)) 1 0.3
xdotool key ctrl+a; xdotool type --delay 30 "Диплом"; sleep 0.2
click $((MX + 300)) $((MY + 153)) 1 0.5     # the fourth row again

# The menu "Сервис".
menu_at $MENU_SERVIS
snap menu
main_xy; box "$MX" "$MY" $((MX + 520)) $((MY + 130))
save menu menu-servis
key Escape

# The column dialog from the grid's context menu, its last item.
main_xy
click $((MX + 500)) $((MY + 320)) 3 0.6
key Up Return
DLG=$(wait_win "Настройка отображения...")
picture columns "$DLG" "Настройка отображения..."
key Escape
wait_gone "Настройка отображения..."

# The attributes dialog: "Настройки" -> "Учреждение образования".
menu_at $MENU_NASTR
main_xy; click $((MX + 90)) $((MY + 29))
DLG=$(wait_win "Атрибуты учебного заведения")
picture attributes "$DLG" "Атрибуты учебного заведения"
key Escape
wait_gone "Атрибуты учебного заведения"

# The record editor with a record typed in, field by field with Enter.
tool $TOOL_ADD
ED=$(wait_win "Поля документа")
xdotool key shift+Tab; sleep 0.2          # back to the level
xdotool key Down Down; sleep 0.2          # "Высшее образование I ступени"
xdotool key Tab; sleep 0.2                # the registration number again
field "7/2025"
field "коВАЛЕВ"                           # becomes "Ковалев" on leaving the field
field "Андрей"
field "Сергеевич"
field "вб"                                # upper-cased on OK
field "0012345"
xdotool type --delay 30 "30062025"; xdotool key Return; sleep 0.2
field "2020"
field "2025"
field "Не установлен"
xdotool key ctrl+a; xdotool type --delay 40 "Программное обеспечение информационных технологий"
xdotool key Home Return; sleep 0.2
field "Инженер-программист"
xdotool key ctrl+a; xdotool type --delay 40 "-"; sleep 0.4
picture editor "$ED" "Поля документа"
xdotool key Return Return                 # to "ОК", and "ОК"
sleep 1

# The editor opens again for the next record; the same series and number are refused.
ED=$(wait_win "Поля документа")
field "8/2025"
field "Ковалева"
field "Анна"
field "Сергеевна"
field "ВБ"
field "0012345"
for _ in $(seq 1 8); do xdotool key Return; sleep 0.1; done   # to "ОК" and "ОК"
MSG=$(wait_win "Ведарис")
snap editor-refusal
frame editor-refusal "$ED" "Поля документа"
frame editor-refusal "$MSG" "Ведарис"
save editor-refusal editor-refusal
key Return
wait_closed "$MSG"
# Another number, and an issue date without its whole year: refused at OK.
field "0012346"
xdotool key ctrl+a; xdotool type --delay 80 "15.07.20"; sleep 0.2
for _ in $(seq 1 8); do xdotool key Return; sleep 0.1; done   # to "ОК" and "ОК"
MSG=$(wait_win "Ведарис")
snap date-refusal
frame date-refusal "$ED" "Поля документа"
frame date-refusal "$MSG" "Ведарис"
save date-refusal date-refusal
key Return
wait_closed "$MSG"
key Escape
wait_gone "Поля документа"

# The level list takes typed letters as a search; the blank after them does
# not open it.
tool $TOOL_ADD
ED=$(wait_win "Поля документа")
xdotool key shift+Tab; sleep 0.2          # the level
xdotool type --delay 150 "ср"; sleep 0.3
xdotool key space; sleep 0.6
snap editor-lists
frame editor-lists "$ED" "Поля документа"
unset BOX_X1 BOX_Y1 BOX_X2 BOX_Y2
geom "$ED"; box $((X - 1)) $((Y - TITLE_H)) $((X + W)) $((Y + 130))
save editor-lists editor-lists
key Escape
wait_gone "Поля документа"

# "Файл" -> "Импорт списка выпускников...": a list as an institution keeps it
# (CSV UTF-8, as Excel saves it), with columns that name no field and rows
# the editor would refuse: a document already in the file, a number too short,
# a letter Windows-1251 has not, a day that does not exist, and two rows of one
# document. The fields without a column take what the editor holds now.
python3 - "$DOCS/выпуск-2025.csv" <<'PY'
import sys
spec = "Программное обеспечение информационных технологий"
rows = [("9/2025", "Петрова", "Мария", "Игоревна", "0012350", "30.06.2025", ""),
        ("10/2025", "Сидоренко", "Олег", "Павлович", "0012351", "30.06.2025", ""),
        ("11/2025", "Ковалев", "Андрей", "Сергеевич", "0012345", "30.06.2025", "уже внесен"),
        ("12/2025", "Новик", "Денис", "Андреевич", "1234", "30.06.2025", ""),
        ("13/2025", "Сәрсенбаева", "Алия", "Маратовна", "0012353", "30.06.2025", ""),
        ("14/2025", "Гусева", "Ольга", "Викторовна", "0012354", "31.06.2025", ""),
        ("15/2025", "Жук", "Павел", "Олегович", "0012355", "30.06.2025", ""),
        ("16/2025", "Карпович", "Елена", "Сергеевна", "0012356", "30.06.2025", ""),
        ("17/2025", "Лисовский", "Артем", "Игоревич", "0012357", "30.06.2025", ""),
        ("18/2025", "Мороз", "Анна", "Петровна", "0012357", "30.06.2025", "")]
lines = ["№ п/п;Рег. №;Фамилия;Имя;Отчество;Серия;Номер;Дата выдачи;Специальность;Примечание"]
for n, (reg, f, i, o, num, date, note) in enumerate(rows, 1):
    lines.append(";".join([str(n), reg, f, i, o, "ВБ", num, date, spec, note]))
open(sys.argv[1], "wb").write(b"\xef\xbb\xbf" + ("\r\n".join(lines) + "\r\n").encode("utf-8"))
PY
menu_at $MENU_FILE
main_xy; click $((MX + 90)) $((MY + FILE_IMPORT))
wait_win "Импорт списка выпускников" >/dev/null
xdotool key ctrl+a; xdotool type --delay 30 "выпуск-2025.csv"; xdotool key Return
IMPORT_CAPTION="Импорт списка выпускников: $DOCS/выпуск-2025.csv"
DLG=$(wait_win "$IMPORT_CAPTION")
xdotool windowmove "$DLG" 90 40; sleep 0.5   # room above it for the drawn title bar
picture import-list "$DLG" "$IMPORT_CAPTION"
key Escape                                  # "Отмена": nothing added
wait_gone "$IMPORT_CAPTION"

# The documents of the merge and the hand-over: the sample without its repeated
# document (a merge refuses files with duplicates), and a legacy file naming
# its institution in an older spelling.
python3 - "$DOCS/Пример.diplom" "$DOCS/group.diplom" "$DOCS/old.kmFL" <<'PY'
import sys
# The sample without its repeated document: a merge refuses files with duplicates.
seen, keep = set(), []
for line in open(sys.argv[1], "rb").read().split(b"\r\n"):
    f = line.split(b"\x0f")
    key = tuple(f[i] for i in (2, 9, 10, 15)) if len(f) == 16 else None
    if key is None or key not in seen:
        keep.append(line)
        seen.add(key)
open(sys.argv[2], "wb").write(b"\r\n".join(keep))
S = "\x0f"
lines = ["~VUZ~", "V1" + S + "Минский политехникум", "~SPEC~", "S1" + S + "Электроснабжение",
         "~SP~", "P1" + S + "Техник-электрик", "~KW~", "K1" + S + "-", "~DIP~"]
for n, (f, i, o) in enumerate([("Гончаров", "Павел", "Олегович"), ("Шевчук", "Ольга", "Ивановна")]):
    lines.append(S.join([f"{n + 1}/2003", "Диплом о среднем специальном образовании", f, i, o, "1999", "2003",
                         "27.06.2003", "СБ", f"04411{n + 20}", "V1", "S1", "P1", "K1"]))
open(sys.argv[3], "wb").write(("\r\n".join(lines) + "\r\n").encode("cp1251"))
PY
# The document of the record check: the sample with four records spoilt.
python3 - "$DOCS/Пример.diplom" "$DOCS/Проверка.diplom" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
def edit(i, field, value):
    f = lines[i].split(b"\x0f")
    f[field] = value.encode("cp1251")
    lines[i] = b"\x0f".join(f)
edit(2, 8, "31.02.1999")                  # no such day
edit(4, 10, "08426")                      # a number too short
edit(6, 6, "2003"); edit(6, 7, "2002")    # the end before the start
edit(8, 4, "")                            # no first name
open(sys.argv[2], "wb").write(b"\r\n".join(lines))
PY

# The number as typed: the new record, found by the search, with its series
# and number in the grid, leading zeros kept (the grid scrolled to the right).
main_xy
click $((MX + 497)) $((MY + 41)) 1 0.3
xdotool key ctrl+a; xdotool type --delay 30 "0012345"; sleep 0.2
tool $TOOL_SEARCH 1.5
main_xy
for _ in 1 2 3; do click $((MX + 960)) $((MY + 500)) 1 0.3; done
click $((MX + 7)) $((MY + 500)) 1 0.3       # one column back: the series too
picture number-as-typed "$MAIN" "$(main_caption)"
main_xy
for _ in 1 2 3; do click $((MX + 20)) $((MY + 500)) 1 0.3; done
click $((MX + 497)) $((MY + 41)) 1 0.3
xdotool key ctrl+a; xdotool type --delay 30 "Диплом"; sleep 0.2

# The delete question, answered "Да"; the menu "Правка" then offers to undo it.
main_xy
click $((MX + 300)) $((MY + 153)) 1 0.4
tool $TOOL_DELETE
MSG=$(wait_msg)
snap delete-question
frame delete-question "$MSG" "Ведарис"
save delete-question delete-question
key Return
wait_closed "$MSG"
menu_at $MENU_EDIT
snap undo
frame undo "$MAIN" "$(main_caption)"       # the caption marks the unsaved change
unset BOX_X1 BOX_Y1 BOX_X2 BOX_Y2
main_xy; box $((MX - 1)) $((MY - TITLE_H)) $((MX + 720)) $((MY + 190))
save undo undo
key Escape

# The question on closing a changed document; "Отмена" keeps it open.
tool $TOOL_CLOSE
MSG=$(wait_msg)
snap close-question
frame close-question "$MSG" "Ведарис"
save close-question close-question
key Escape
wait_closed "$MSG"

# Saving: the problems panel comes up under the grid. Two saves, two backups.
tool $TOOL_SAVE 1
answer_msgs
picture problems "$MAIN" "$(main_caption)"
sleep 1.1
tool $TOOL_SAVE 1
answer_msgs

# The backups of the document: "Файл" -> "Восстановить из резервной копии...".
menu_at $MENU_FILE
main_xy; click $((MX + 90)) $((MY + FILE_RESTORE))
DLG=$(wait_win "Восстановление из резервной копии")
picture backups "$DLG" "Восстановление из резервной копии"
key Escape
wait_gone "Восстановление из резервной копии"

# The print preview: "Файл" -> "Предварительный просмотр".
menu_at $MENU_FILE
main_xy; click $((MX + 90)) $((MY + FILE_PREVIEW)) 1 2
DLG=$(wait_win "Просмотр документа" 200)
sleep 1
picture preview "$DLG" "Просмотр документа"
key Escape
wait_gone "Просмотр документа"

# The PDF: "Файл" -> "Сохранить в PDF...", the offered name beside the document;
# its first page as a picture.
menu_at $MENU_FILE
main_xy; click $((MX + 90)) $((MY + FILE_PDF))
DLG=$(wait_win "Сохранить в PDF")
key Return
MSG=$(wait_msg 300)
key Return
wait_closed "$MSG"
[ -s "$DOCS/Пример.pdf" ] || fail "no PDF written"
pdftoppm -f 1 -l 1 -r 72 -png "$DOCS/Пример.pdf" "$SHOT/pdf"
convert "$SHOT"/pdf*.png -bordercolor '#b7c2cc' -border 1 -strip +dither -colors 256 \
  -define png:compression-level=9 "PNG8:$OUT/pdf-page.png"
echo "  pdf-page.png $(identify -format '%wx%h' "$OUT/pdf-page.png")"

# A record taller than a page: its first two pages side by side, the record
# begun on the first and continued under the repeated headers on the second.
python3 - "$DOCS/Пример.diplom" "$DOCS/Длинная.diplom" <<'PY'
import sys
lines = open(sys.argv[1], "rb").read().split(b"\r\n")
f = lines[3].split(b"\x0f")
words = ("Технология обработки материалов на станках и автоматических линиях с программным управлением, "
         "наладка и эксплуатация оборудования машиностроительного производства; ").encode("cp1251")
f[12] = (words * 14).strip()
lines[3] = b"\x0f".join(f)
open(sys.argv[2], "wb").write(b"\r\n".join(lines[:12]))
PY
"$CLI" --files "$PROG/Files" pdf "$DOCS/Длинная.diplom" >/dev/null || fail "vedaris-cli pdf failed"
pdftoppm -f 1 -l 2 -r 50 -png "$DOCS/Длинная.pdf" "$SHOT/long"
convert "$SHOT"/long*1.png "$SHOT"/long*2.png -bordercolor '#b7c2cc' -border 1 -bordercolor white -border 6 +append \
  -strip +dither -colors 256 -define png:compression-level=9 "PNG8:$OUT/pdf-continued.png"
echo "  pdf-continued.png $(identify -format '%wx%h' "$OUT/pdf-continued.png")"

# The Excel export: "Файл" -> "Экспорт в Excel...", the offered name beside the document.
menu_at $MENU_FILE
main_xy; click $((MX + 90)) $((MY + FILE_EXCEL))
DLG=$(wait_win "Экспорт в Excel")
picture excel "$DLG" "Экспорт в Excel"
key Return
MSG=$(wait_msg 300)
key Return
wait_closed "$MSG"

# A save after another program changed the file: asked, answered "Отмена".
touch -d '-1 hour' "$DOCS/Пример.diplom"
tool $TOOL_SAVE
MSG=$(wait_msg)
picture changed-on-disk "$MSG" "Ведарис"
key Escape
wait_closed "$MSG"

# A document handed over by a second start while the record editor is open
# waits; when the editor closes, the close question of the changed document
# comes first (answered "Да"), then the handed-over document opens.
main_xy
click $((MX + 300)) $((MY + 153)) 1 0.4
tool $TOOL_DELETE
MSG=$(wait_msg)
key Return
wait_closed "$MSG"
tool $TOOL_ADD
ED=$(wait_win "Поля документа")
"$PROG/vedaris" "$DOCS/group.diplom" >>"$WORK/vedaris.log" 2>&1 || fail "the second start did not hand the file over"
sleep 0.5
key Escape
wait_gone "Поля документа"
MSG=$(wait_msg)
snap handover
frame handover "$MAIN" "$(main_caption)"
frame handover "$MSG" "Ведарис"
save handover handover
key Return
answer_msgs
wait_win 'Ведарис - "group"' >/dev/null
tool $TOOL_CLOSE
sleep 0.5

# "Сервис" -> "Проверка записей": the failing records in the problems panel;
# Enter opens the first in the editor on its field. The editor's "Отмена"
# counts as a change, so the close asks; "Нет" leaves the file as it was.
open_document "Проверка.diplom"
wait_win 'Ведарис - "Проверка"' >/dev/null
menu_at $MENU_SERVIS
main_xy; click $((MX + 400)) $((MY + SERVIS_CHECK)) 1 1.5
picture record-check "$MAIN" "$(main_caption)"
key Return
MSG=$(wait_msg)                             # the stored date is no date: said first
key Return
wait_closed "$MSG"
ED=$(wait_win "Поля документа")
picture record-check-editor "$ED" "Поля документа"
key Escape
wait_gone "Поля документа"
tool $TOOL_CLOSE
MSG=$(wait_msg)
xdotool key Tab; sleep 0.2; key Return     # "Нет"
wait_closed "$MSG"

# The recent files (while no document is open): "Файл" -> "Последние файлы".
menu_at $MENU_FILE
main_xy; xdotool mousemove $((MX + 90)) $((MY + FILE_RECENT)); sleep 1.2
snap recent
main_xy; box "$MX" "$MY" $((MX + 860)) $((MY + 180))
save recent recent-files
key Escape Escape

# A document another program holds: the question to open it read-only. The
# holder is a stand-in process named in the lock file, as a program on this
# computer would be.
sleep 600 &
HOLDER_PID=$!
printf '%s\nsleep\n%s\n' "$HOLDER_PID" "$(hostname)" >"$DOCS/.Пример.diplom.lock"
open_document "Пример.diplom"
MSG=$(wait_msg)
picture read-only-question "$MSG" "Ведарис"
key Return
wait_closed "$MSG"
wait_win 'Ведарис - "Пример" (только чтение)' >/dev/null
tool $TOOL_CLOSE
sleep 0.5
kill "$HOLDER_PID"; HOLDER_PID=
rm -f "$DOCS/.Пример.diplom.lock"

# The specialty editor: "Настройки" -> "Специальности и квалификации".
menu_at $MENU_NASTR
main_xy; click $((MX + 90)) $((MY + 51))
DLG=$(wait_win "Настройка специальностей, квалификаций...")
picture spec-editor "$DLG" "Настройка специальностей, квалификаций..."
key Escape
wait_gone "Настройка специальностей, квалификаций..."

# A merge with a legacy file naming its institution in an older spelling: the
# reconciliation dialog (answered "Прервать") and the note that follows.
main_xy; click $((MX + 324)) $((MY + 41))      # "Объединение файлов"
DLG=$(wait_win "Объединить файлы...")
xdotool type --delay 20 '"group.diplom" "old.kmFL"'; xdotool key Return
DLG=$(wait_win "Объединение файлов")
xdotool type --delay 20 "itog"; xdotool key Return
DLG=$(wait_win "Некорректное название учебного заведения...")
picture reconcile "$DLG" "Некорректное название учебного заведения..."
geom "$DLG"; click $((X + W - 51)) $((Y + 169))   # "Прервать" (Esc does nothing here)
MSG=$(wait_msg)
picture merge-cut-short "$MSG" "Ведарис"
key Return
wait_closed "$MSG"
answer_msgs                                 # what was merged

# The wait window while a large document opens.
python3 "$REPO/bench/gen_document.py" 300000 "$DOCS/big.diplom" >/dev/null 2>&1
# The wait window exists (hidden) since the first open: find it by its size.
WAIT=
for id in $(xdotool search --classname vedaris 2>/dev/null || true); do
  [ "$(xdotool getwindowgeometry "$id" | awk '/Geometry/ {print $2}')" = 344x83 ] && WAIT=$id
done
[ -n "$WAIT" ] || fail "no wait window"
open_document "big.diplom"
for _ in $(seq 1 500); do
  { xdotool search --onlyvisible --classname vedaris 2>/dev/null || true; } | grep -qx "$WAIT" && break
  sleep 0.01
done
sleep 0.05
snap wait
frame wait "$MAIN" "Ведарис"
save wait wait
wait_win 'Ведарис - "big"' 600 >/dev/null

# The end: the exit button closes the window (no changes, no question).
tool $TOOL_EXIT 1
for _ in $(seq 1 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
APP_PID=
echo "Done."
