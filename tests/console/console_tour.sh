#!/usr/bin/env bash
# Drives the console as a sysop does, in a detached tmux: keys in bursts (a
# whole form in one send-keys, Down Down), a bracketed paste, SGR mouse
# clicks on every kind of control and the wheel, Enter on each delete
# confirmation, Esc from several screens, F10 with unsaved typing, the
# history view with undo; the terminal has eight colours (TERM=screen), and
# empty edits must still stand out. The database is checked after each step.
#   console_tour.sh BBSHOST PLUGIN
set -euo pipefail
bbshost=$1
plugin=$2
tour_name=console
. "$(dirname "$0")/tmux_tour.sh"

step() { echo "-- $*"; }

# Waits until the screen no longer shows the text.
gone() { capture && ! grep -qF -- "$1" "$work/screen"; }
wait_gone() { eventually gone "$1" || fail "the screen still shows '$1'"; }
# Waits until the screen holds the text, read across wrapped lines (blanks and
# line ends count as one blank).
shows_wrapped() {
  capture && python3 - "$work/screen" "$1" <<'PY'
import sys
words = " ".join(open(sys.argv[1], encoding="utf-8").read().split())
sys.exit(0 if " ".join(sys.argv[2].split()) in words else 1)
PY
}
wait_for_wrapped() { eventually shows_wrapped "$1" || fail "the screen never showed '$1', even wrapped"; }
status_line() { capture; tail -n 1 "$work/screen"; }
status_says() { status_line | grep -qF -- "$1"; }
wait_status() { eventually status_says "$1" || fail "the status line never said '$1'"; }
still_running() { ! ended || fail "bbshost ended (status $(cat "$work/status"))"; }

# A bracketed paste, as a terminal sends one.
paste_text() {
  tmux_ set-buffer -b tour "$1"
  tmux_ paste-buffer -p -d -b tour -t tour
}
# The 1-based terminal cell of the first place the screen shows the text
# (the nth, when given): "column row".
cell_of() {
  capture
  python3 - "$work/screen" "$1" "${2:-1}" <<'PY'
import sys
path, text, nth = sys.argv[1], sys.argv[2], int(sys.argv[3])
for row, line in enumerate(open(path, encoding="utf-8").read().split("\n"), 1):
    col = line.find(text)
    while col >= 0:
        nth -= 1
        if nth == 0:
            print(col + 1, row)
            sys.exit(0)
        col = line.find(text, col + 1)
sys.exit(1)
PY
}
# SGR mouse reports, as tmux passes them on: button 0 is the left button,
# 64 and 65 the wheel up and down.
sgr() { tmux_ send-keys -t tour -l "$(printf '\033[<%d;%d;%dM' "$1" "$2" "$3")"; }
click_on() {
  local at
  at=$(cell_of "$1" "${2:-1}") || fail "nothing on screen reads '$1' to click"
  set -- $at
  sgr 0 "$1" "$2"
  tmux_ send-keys -t tour -l "$(printf '\033[<0;%d;%dm' "$1" "$2")"
}
# wheel_on up|down TEXT
wheel_on() {
  local button=65 at
  [ "$1" = up ] && button=64
  at=$(cell_of "$2") || fail "nothing on screen reads '$2' to scroll"
  set -- $at
  sgr "$button" "$1" "$2"
}

db="$work/bbs.db"
"$bbshost" demo "$db" > /dev/null
q() { sqlite3 "$db" "$1"; }
credits=$(q "SELECT count(*) FROM credit")
calls=$(q "SELECT count(*) FROM log")
mails=$(q "SELECT count(*) FROM mail")
unchanged() {
  [ "$(q "SELECT count(*) FROM credit")" = "$credits" ] || fail "credit entries changed: $(q "SELECT count(*) FROM credit") not $credits"
  [ "$(q "SELECT count(*) FROM log")" = "$calls" ] || fail "call-log entries changed"
  [ "$(q "SELECT count(*) FROM mail")" = "$mails" ] || fail "mail changed"
}

# The console needs a terminal: tmux gives it one, detached, with no standard input here.
tmux_ new-session -d -s tour -x 100 -y 32 \
  "env TERM=screen VELLORAN_PLUGIN='$plugin' '$bbshost' --db '$db' 2>'$work/stderr'; echo \$? > '$work/status'; sleep 60"

step "main menu: Down Down in one burst moves two steps; Esc and Enter (Exit) open a fresh main menu"
wait_for "M A I N  M E N U"
wait_for "(*) Users"
keys Down Down
wait_for "(*) Call Log"
keys Up Up
wait_for "(*) Users"
keys Escape
wait_status "a new main menu is open"
still_running
wait_for "(*) Users"
keys Enter
sleep 0.3
still_running
wait_for "M A I N  M E N U"

step "mouse on a radio button and a push button"
click_on "Credit"
wait_for "(*) Credit"
click_on "Execute"
wait_for "Credits Range"

step "on a terminal of eight colours the empty date edits stand out from the dialog"
# The rows between the dates' labels and the format line hold the two edits:
# each a run of cells, within the dialog, whose background is not the dialog's.
cell_of "(From Date)" > "$work/label" || fail "no date label"
read -r label_col label_row < "$work/label"
format_row=$(cell_of "Use Date Format" | cut -d' ' -f2) || fail "no date format line"
capture_backgrounds > "$work/backgrounds"
python3 - "$work/backgrounds" "$label_col" "$label_row" "$format_row" <<'PY' || fail "the empty date edits cannot be told from the dialog"
import sys
rows = [line.split(" ") for line in open(sys.argv[1]).read().split("\n")]
col, label, fmt = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
face = rows[label - 1][col - 1]
# The dialog's columns: the face's run through the label.
lo = hi = col - 1
while lo > 0 and rows[label - 1][lo - 1] == face: lo -= 1
while hi + 1 < len(rows[label - 1]) and rows[label - 1][hi + 1] == face: hi += 1
runs = 0
for row in rows[label:fmt - 1]:
    run = 0
    for bg in row[lo:hi + 1] + [face]:
        if bg != face:
            run += 1
            continue
        runs += run >= 8
        run = 0
print("dialog", face, "- runs of other cells between the labels and the format line:", runs)
sys.exit(0 if runs >= 2 else 1)
PY

step "a whole form in one burst, a click on a radio button, a click into an edit and a paste over its text"
keys 'Game' Tab '1/1/2020' Tab '12/31/2030'
wait_for "1/1/2020"
wait_for "12/31/2030"
wait_for "Game"
click_on "Processed Credits"
wait_for "(*) Processed Credits"
click_on "Game"
keys C-a
paste_text $'Door\nGame Room'              # an edit of one line takes the first line
wait_status "1 more line(s) of the paste left out"
wait_gone "Game"
wait_for "Door"
paste_text $'\e[31m'                      # the toolkit drops the sequence and the end marker with it
wait_status "Text after an escape sequence in the paste was lost"
keys End x                                 # the keys after such a paste are keys again
wait_for "Doorx"
keys BSpace
wait_gone "Doorx"
keys Enter                                 # from an edit: the default button, Execute
wait_for "CURRENT CREDIT ENTRIES"
wait_for "Records found in Processed Credits"
unchanged

step "the wheel scrolls the list; a click selects a row"
first=$(sed -n '/CURRENT CREDIT ENTRIES/,$p' "$work/screen" | grep -m1 'Door' | cut -c1-60)
wheel_on down "Door"
wheel_on down "Door"
wait_gone "$first"
wheel_on up "Door"
wheel_on up "Door"
wait_for "$first"
click_on "Door" 2

step "DELETE CREDIT ENTRY opens on No: Enter deletes nothing; a click on Yes deletes"
keys M-d
wait_for "DELETE CREDIT ENTRY"
keys Enter
wait_for "CURRENT CREDIT ENTRIES"
unchanged
keys M-d
wait_for "DELETE CREDIT ENTRY"
click_on "Yes"
wait_for "CURRENT CREDIT ENTRIES"
[ "$(q "SELECT count(*) FROM credit")" = "$((credits - 1))" ] || fail "a click on Yes did not delete the entry"
credits=$((credits - 1))

step "Esc on the list: a fresh main menu"
keys Escape
wait_for "M A I N  M E N U"
still_running

step "call log: an unreadable date named; check boxes clicked; Enter on DELETE LOG ENTRY"
keys Down Down
wait_for "(*) Call Log"
keys M-e
wait_for "Use Date Range"
keys '12.01.26' Enter                        # the From Date edit has the focus
wait_status "From Date: '12.01.26' is not a date"
keys Escape
wait_for "M A I N  M E N U"
keys Down Down M-e
wait_for "Use Date Range"
click_on "Use Date Range"
wait_for "(*) Use Date Range"
click_on "Logged In"
wait_for "[X] Logged In"
keys M-e                                     # shared by Execute and Exit: the focus moves to Execute
sleep 0.3
wait_for "Use Date Range"
keys Enter
wait_for "Action That Was Logged"
wait_for "LOGGED IN - "
keys M-d
wait_for "DELETE LOG ENTRY"
keys Enter
wait_gone "DELETE LOG ENTRY"
unchanged
keys Escape
wait_for "M A I N  M E N U"

step "users: a shared accelerator moves the focus and opens nothing"
keys M-e
wait_for "Select Search Range For User"
click_on "M  Z"                            # the letter M in the letter list
keys Enter
wait_for "USER LISTING"
keys M-l
sleep 0.3
wait_for "USER LISTING"
keys M-l M-l Enter                          # Limits, Users Log, Limits again: pressed
wait_for "USERS LIMITS"
id=$(grep -A1 'User#:' "$work/screen" | tail -1 | python3 -c 'import sys; print(sys.stdin.read().split("\u2502")[1].strip())')
[ -n "$id" ] || fail "no user number on the limits screen"
before=$(q "SELECT CallTime FROM user WHERE id = $id")

step "the focused edit has its text selected: typing replaces it; F10 asks first"
keys 4321
wait_for "Call:   4321"
keys F10
wait_for "QUIT VELLORAN"
wait_for "is not saved"
keys Enter                                  # No
wait_for "Call:   4321"
still_running
[ "$(q "SELECT CallTime FROM user WHERE id = $id")" = "$before" ] || fail "the call time changed before UPDATE"
keys M-u
wait_for "Limits Updated Successfully"
[ "$(q "SELECT CallTime FROM user WHERE id = $id")" = 4321 ] || fail "UPDATE did not save the call time"

step "history: the entry whole, undo refused at No, done at Yes, one Esc closes"
keys F3
wait_for "Change History"
wait_for "set user $id "
wait_for_wrapped "set user $id CallTime: $before -> 4321"   # the entry whole, under the list
keys M-u
wait_for "UNDO CHANGE"
keys Enter
wait_for "Change History"
[ "$(q "SELECT CallTime FROM user WHERE id = $id")" = 4321 ] || fail "No undid the change"
keys M-u
wait_for "UNDO CHANGE"
keys y
wait_status "undid"
[ "$(q "SELECT CallTime FROM user WHERE id = $id")" = "$before" ] || fail "Yes did not undo the change"
keys M-t
wait_for "Change History of user #$id"
keys Escape
wait_for "Limits Updated Successfully"
still_running

step "mail: a name typed after the letter, Enter on DELETE MAIL"
keys M-m
wait_for "M A I N  M E N U"
keys Down Down Down M-e
wait_for "Select Search Range For User"
keys S Tab Tab Tab Tab                      # the letter, then the Starting With edit
paste_text $'Sysop\n'                        # a line copied with its line end: the line alone
keys Enter
wait_for "Sysop, The"
keys M-a
wait_for "USERS MAIL"
keys M-d
wait_for "Delete"
wait_for "» No «"
keys Enter
wait_for "USERS MAIL"
unchanged

step "at 80 x 24 a message longer than the status line is shown whole above the screen"
tmux_ set-option -t tour window-size manual >/dev/null 2>&1 || true
tmux_ resize-window -t tour -x 80 -y 24
keys M-l                                      # Limits and Users Log share the letter: the focus moves
wait_for "» Limits «"
keys Enter
wait_for "USERS LIMITS"
expiration=$(q "SELECT expiration FROM user WHERE id = (SELECT id FROM user WHERE last = 'Sysop')")
keys M-x x x Enter                            # the edit's text is selected when the focus lands: xx replaces it
wait_for "LIMITS UPDATE COMPLETE"
refusal="expiration: the date typed could not be read (type it as M/D/YY, M/D/YYYY or M-D-YY); not saved"
wait_for_wrapped "$refusal"
# The confirmation says the limits were updated: a heading bar above the refusal says nothing was.
heading_row=$(cell_of "Nothing was saved:" | cut -d' ' -f2) || fail "no heading over the refusal"
[ "$heading_row" -lt "$(cell_of "expiration: the date typed" | cut -d' ' -f2)" ] || fail "the heading is not above the refusal"
[ "$heading_row" -lt "$(cell_of "LIMITS UPDATE COMPLETE" | cut -d' ' -f2)" ] || fail "the heading is not above the screen"
tmux_ capture-pane -p -e -t tour | sed -n "${heading_row}p" | grep -qF $'\e[41m' || fail "the heading is not on its red bar"
status_line | grep -qF "expiration: the date typed" || fail "the status line does not begin the refusal"
[ "$(grep -cF "expiration: the date typed" "$work/screen")" = 2 ] || fail "the refusal is not shown once above the screen"
[ "$(q "SELECT expiration FROM user WHERE id = (SELECT id FROM user WHERE last = 'Sysop')")" = "$expiration" ] ||
  fail "the refused expiration was saved"
keys F3
wait_for "Change History"
keys F2                                       # refused: a console screen is up
wait_for "Close the Change History (newest first) screen first (Esc)"
status_line | grep -qF "Close the Change Hist" || fail "the status line does not begin the message"
keys Escape
wait_for "LIMITS UPDATE COMPLETE"
# Wider, the status line holds the message whole and nothing is above the screen; back at 80, both again.
tmux_ resize-window -t tour -x 120 -y 30
wait_status "Close the Change History (newest first) screen first (Esc)"
[ "$(grep -cF "Close the Change History" "$work/screen")" = 1 ] || fail "the message is above the screen in a wide terminal"
tmux_ resize-window -t tour -x 80 -y 24
wait_for "Close the Change History (newest first) screen first (Esc)"
wait_status "Close the Change Hist"
still_running

step "at 80 x 24 a message on a screen that fills the terminal pushes none of it off; F1 shows it whole"
keys M-u                                      # User Info: 23 rows with its title bar, nothing to take out
wait_for "USER INFORMATION AND RECORDS"
keys BTab                                     # onto a button: a paste there is refused
paste_text $'pasted\e[201~s'                 # an end marker inside the paste: what follows is pasted too, not Security
wait_status "F1 shows all: A paste goes into an"
[ "$(sed -n 1p "$work/screen" | tr -s ' ')" = " USER INFORMATION AND RECORDS" ] || fail "the screen's title bar was pushed down"
sed -n 23p "$work/screen" | grep -qF "┴──────────────┘" || fail "the screen's last row was pushed off"
keys F1
wait_for "MESSAGE"
wait_for "A paste goes into an edit field; the focus is not on one"
keys Escape
wait_for "USER INFORMATION AND RECORDS"
wait_gone "MESSAGE"
still_running

step "a history that another program made unreadable is said so, not shown as one without changes"
q "ALTER TABLE journal RENAME TO journal_elsewhere"
keys F3
wait_for "The history cannot be read just now"
capture
grep -qF "No changes recorded yet" "$work/screen" && fail "an unreadable history is shown as empty"
keys Escape
wait_gone "Change History"
q "ALTER TABLE journal_elsewhere RENAME TO journal"
still_running

step "control bytes in a name show as the letters of their caret forms in reverse video, one cell each"
q "INSERT INTO user(first, last, handle) VALUES ('Bell', 'Qctl' || char(1) || char(27) || '[31m', 'qctl')"
keys Escape
wait_for "M A I N  M E N U"
keys M-e
wait_for "Select Search Range For User"
keys Q Enter                                  # the letter list has the focus
wait_for "USER LISTING"
wait_for "Qctl"
tmux_ capture-pane -p -e -t tour | grep -F "Qctl" | python3 -c '
import re, sys
line = sys.stdin.read()
# The two bytes as A and [ in reverse video, then the rest of the name as text: the escape never reached the terminal.
sys.exit(0 if re.search(r"Qctl\x1b\[7m(\x1b\[[0-9;]*m)*A\[(\x1b\[[0-9;]*m)+\[31m, Bell", line) else 1)' ||
  fail "the name's control bytes are not shown as reversed caret letters: $(tmux_ capture-pane -p -e -t tour | grep -F Qctl | cat -v)"
still_running

step "F10 with nothing typed quits"
keys F10
eventually ended || fail "bbshost did not end at F10"
[ "$(cat "$work/status")" = 0 ] || fail "bbshost ended with status $(cat "$work/status")"

step "Esc on the main menu at 80x24 on xterm-256color draws the whole new main menu, frames and texts"
# There the toolkit once left all but the controls of the new menu undrawn.
tmux_ kill-session -t tour
rm -f "$work/status"
tmux_ new-session -d -s tour -x 80 -y 24 \
  "env TERM=xterm-256color VELLORAN_PLUGIN='$plugin' '$bbshost' --db '$db' 2>'$work/stderr'; echo \$? > '$work/status'; sleep 60"
wait_for "M A I N  M E N U"
keys Escape
wait_status "a new main menu is open"
wait_for "M A I N  M E N U"
wait_for "Tools"
keys F10
eventually ended || fail "bbshost did not end at F10"
unchanged
echo "ok: the console tour"
