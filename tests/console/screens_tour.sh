#!/usr/bin/env bash
# Every screen of the console in a terminal of a given size, driven by keys
# as a sysop would: each screen is visited, every control it lets the focus
# reach is brought into view by Tab (and found on the captured pane), each
# edit of the limits and user information screens is typed into, and their
# saves are found in the database. With a starting size, the terminal is
# resized to the final size in the middle of the limits and user information
# screens: the typed text and the focus must survive.
#   screens_tour.sh BBSHOST PLUGIN COLS ROWS [FROM_COLS FROM_ROWS]
set -euo pipefail
bbshost=$1
plugin=$2
cols=$3
rows=$4
from_cols=${5:-$cols}
from_rows=${6:-$rows}
tour_name=screens
fail_label="$cols x $rows"
. "$(dirname "$0")/tmux_tour.sh"

# The screen that is up: its caption, centred on the window's title bar (the
# first row that is not blank), after it the marks of a screen larger than the
# terminal.
screen_is() {
  for _ in $(seq 1 200); do
    capture && [ "$(grep -m1 '[^ ]' "$work/screen" | sed 's/^ *//; s/[ ▲▼◄►]*$//')" = "$1" ] &&
      settled > /dev/null && return 0
    sleep 0.05
  done
  fail "the screen '$1' never came up"
}

# The pane is read once it stopped changing, so that a frame drawn before the
# last key landed is never taken for the answer.
settled() {
  local before now
  before=$(tmux_ capture-pane -e -p -t tour)
  for _ in $(seq 1 100); do
    sleep 0.03
    now=$(tmux_ capture-pane -e -p -t tour)
    [ "$now" = "$before" ] && break
    before=$now
  done
  printf '%s\n' "$now"
}

# The text of the focused control: the cells in the focus colours (white on
# blue) that hold more than blanks, without the marks of a button. An empty
# focused edit (blue cells inside the window's face) is named by its place,
# "@row:column", so that moving between two empty edits shows.
focused() {
  settled | awk '
    function flush(after) {
      if (run ~ /[^ ]/) print run
      else if (run != "" && before == 47 && after == 47) print "@" NR ":" start
      run = ""
    }
    {
      line = $0; bg = 0; last = 0; run = ""; col = 0
      while (length(line) > 0) {
        if (substr(line, 1, 2) == "\033[") {
          i = index(line, "m"); n = split(substr(line, 3, i - 3), p, ";"); line = substr(line, i + 1)
          for (j = 1; j <= n; j++) {
            v = p[j] + 0
            if (v == 38 || v == 48) { if (v == 48 && p[j + 1] == 5) bg = -1; j += (p[j + 1] == 5 ? 2 : 4) }
            else if (v == 0) bg = 0
            else if ((v >= 40 && v <= 47) || v == 49) bg = v
          }
          continue
        }
        c = substr(line, 1, 1); line = substr(line, 2); col++
        if (bg == 44) {
          if (run == "") { start = col; before = last }
          run = run c
        } else {
          if (run != "") flush(bg)
          last = bg
        }
      }
      if (run != "") flush(0)
    }' | sed 's/^ *//; s/ *$//; s/^\[ *//; s/ *\]$//; s/^» *//; s/ *«$//' | head -1
}

# A key that moves the focus, given time to land before the next one: an
# empty edit shows no sign of the focus to wait for.
step() {
  local before
  before=$(settled)
  keys "$@"
  for _ in $(seq 1 50); do
    [ "$(tmux_ capture-pane -e -p -t tour)" != "$before" ] && break
    sleep 0.03
  done
  settled > /dev/null
}

# Tab until the control with this text has the focus (Tab order never needs
# more than 60 steps on these screens). After each Tab the focus is read
# again once it moved (or after a second and a half: two empty edits in a
# row look alike), so that a frame drawn before the key is never the answer.
tab_to() {
  local want=$1 now was
  now=$(focused)
  for _ in $(seq 1 60); do
    [ "$now" = "$want" ] && return 0
    was=$now
    keys Tab
    for _ in $(seq 1 25); do
      now=$(focused)
      [ "$now" != "$was" ] && break
    done
  done
  fail "Tab never brought the focus to '$want' (last: '$now')"
}

press() {
  tab_to "$1"
  keys Enter
}

# Every one of these controls can take the focus by Tab, and shows on the pane when it has it.
reach_all() {
  local text
  for text in "$@"; do
    tab_to "$text"
    grep -qF -- "$text" "$work/screen" || capture
  done
}

# Types into the focused edit, replacing what it held, and waits to see it.
type_value() {
  local value=$1 shown=${2:-$1} now
  # Emptied until the focus shows no text (the edit shows all it holds: the
  # values here are no wider than their edits).
  for _ in $(seq 1 10); do
    now=$(focused)
    case "$now" in ""|@*) now=""; break ;; esac
    keys End
    keys $(printf 'BSpace %.0s' $(seq 0 ${#now}))
  done
  [ -z "$now" ] || fail "the focused edit would not empty: '$now'"
  keys -l "$value"
  wait_for "$shown"
}

# Types a value into each edit in Tab order from the focused one.
type_edits() {
  local pair
  for pair in "$@"; do
    type_value "${pair%%=*}" "${pair#*=}"
    step Tab
  done
}

resize_here() {
  if [ "$from_cols" != "$cols" ] || [ "$from_rows" != "$rows" ]; then
    tmux_ resize-window -t tour -x "$cols" -y "$rows"
    for _ in $(seq 1 100); do
      [ "$(tmux_ display -p -t tour '#{window_width}x#{window_height}')" = "${cols}x${rows}" ] && break
      sleep 0.05
    done
    sleep 0.3
  fi
}

sql() { sqlite3 "$db" "$1"; }

db="$work/bbs.db"
"$bbshost" demo "$db" > /dev/null
# A user with credits, mail and a call log, whose last name no one else has.
read -r user last < <(sql "SELECT id, last FROM user u
  WHERE last GLOB '[A-Za-z]*' AND (SELECT count(*) FROM user v WHERE v.last = u.last) = 1
    AND EXISTS (SELECT 1 FROM credit c WHERE c.UserID = u.id)
    AND EXISTS (SELECT 1 FROM mail m WHERE m.userid = u.id)
    AND EXISTS (SELECT 1 FROM log l WHERE l.UserID = u.id)
  ORDER BY id LIMIT 1" | tr '|' ' ')
[ -n "$user" ] || fail "the demo database has no user with credits, mail and a call log"
letter=$(printf '%s' "${last:0:1}" | tr a-z A-Z)
prefix=$(printf '%s' "$last" | tr a-z A-Z | cut -c1-6)

tmux_ new-session -d -s tour -x "$from_cols" -y "$from_rows" \
  "env TERM=screen VELLORAN_PLUGIN='$plugin' '$bbshost' --db '$db' 2>'$work/stderr'; echo \$? > '$work/status'; sleep 30"
tmux_ set-option -t tour window-size manual >/dev/null 2>&1 || true

# ---- main menu
screen_is "Velloran"
reach_all "Users" "Execute" "EXIT"
tab_to "Users"
press "Execute"

# ---- search: the letter, a name prefix, Search
screen_is "Select Search Range For User"
reach_all "Search" "Main Menu" "Exit"
tab_to "Exit"
step Tab                                  # the empty name edit
type_value "$prefix"
tab_to "Search"
step BTab                                 # back to the letter list
step "$letter"
press "Search"

# ---- user listing
screen_is "USER LISTING"
wait_for "$last"
reach_all "Security" "Limits" "User Info" "Credits" "Users Mail" "Users Log" "Main" "New User" "Exit"
press "Security"

# ---- flags
screen_is "Modify Users Flags"
reach_all "Add Flag" "Delete Flag" "Limits" "User Info" "Credits" "Users Mail" "Users Log" "New User" "MAIN" "EXIT"
press "Limits"

# ---- limits: every edit, half before and half after a resize
screen_is "USERS LIMITS"
reach_all "UPDATE" "MAIN" "New User" "Security" "User Info" "Credits" "Users Mail" "Users Log" "EXIT"
# The first edit takes the focus when the screen comes back up.
press "User Info"
screen_is "USER INFORMATION AND RECORDS"
press "Limits"
screen_is "USERS LIMITS"
type_edits 11=11 1100001=1100001 22=22 2200002=2200002 29=29
type_value 2900                           # half a value before the resize ...
resize_here
screen_is "USERS LIMITS"
wait_for "2200002"                        # typed before the resize, still there
keys -l 009                                # ... and the rest after it, in the same edit
wait_for "2900009"
step Tab
type_edits 44=44 4400004=4400004 55555=55555 5500005=5500005 6=6 66006=66006 7=7 77007=77007 8=8 88008=88008 9=9 \
  12/31/29=12/31/29 12.34=12.34 alpha=alpha beta@x.example=beta@x.example
press "UPDATE"
screen_is "LIMITS UPDATE COMPLETE"
wait_for "Limits Updated Successfully"
reach_all "New User" "Main" "Exit" "User Info" "Security" "Limits" "Credits" "Users Mail" "Users Log"
got=$(sql "SELECT CallTime, CallByte, DayTime, DayByte, WeekTime, WeekByte, MonthTime, MonthByte,
                  PermTime, PermByte, OtherMail, LocalNet, NetID FROM user WHERE id = $user")
[ "$got" = "11|1100001|22|2200002|29|2900009|44|4400004|55555|5500005|9|alpha|beta@x.example" ] ||
  fail "limits saved as '$got'"
[ "$(sql "SELECT Balance FROM user WHERE id = $user")" = 1234 ] || fail "balance saved as $(sql "SELECT Balance FROM user WHERE id = $user")"

# ---- user information: every edit, with a resize in the middle
press "User Info"
screen_is "USER INFORMATION AND RECORDS"
reach_all "UPDATE" "Security" "Limits" "Credits" "Users Mail" "Users Log" "New User" "Main" "Exit"
press "Limits"
screen_is "USERS LIMITS"
press "User Info"
screen_is "USER INFORMATION AND RECORDS"
if [ "$from_cols" != "$cols" ] || [ "$from_rows" != "$rows" ]; then
  tmux_ resize-window -t tour -x "$from_cols" -y "$from_rows"; sleep 0.3
fi
type_edits Dr=Dr 555-0101=555-0101 555-0102=555-0102 555-0103=555-0103 555-0104=555-0104 \
  Acme=Acme Chief=Chief "1 Elm St=1 Elm St" "Apt 2=Apt 2" Oslo=Oslo
resize_here
wait_for "555-0104"
type_edits ny=NY 12345=12345 Norway=Norway 's3cret=******' 2/3/81=2/3/81
press "UPDATE"
screen_is "USER INFO UPDATE COMPLETE"
reach_all "New User" "Main" "Exit" "User Info" "Security" "Limits" "Credits" "Users Mail" "Users Log"
got=$(sql "SELECT Title, PhoneHome, PhoneWork, PhoneFax, PhoneBBS, Company, Position, Address1, Address2,
                  City, State, Postal, Country FROM user WHERE id = $user")
[ "$got" = "Dr|555-0101|555-0102|555-0103|555-0104|Acme|Chief|1 Elm St|Apt 2|Oslo|NY|12345|Norway" ] ||
  fail "user information saved as '$got'"
[ "$(sql "SELECT PasswordHash = 's3cret' FROM user WHERE id = $user")" != 1 ] || fail "the password is kept in the clear"

# ---- credits for the user, the credit edit and its delete confirmation
press "Credits"
screen_is "CURRENT CREDIT ENTRIES"
reach_all "EDIT" "DELETE" "This User" "List Type" "Main" "Exit" "Security" "Limits" "User Info" "Users Mail" "Users Log"
press "EDIT"
screen_is "CREDIT EDIT"
reach_all "UPDATE" "DELETE" "Credit List" "Main" "Exit" "Security" "Limits" "User Info" "Users Mail" "Users Log"
press "DELETE"
screen_is "DELETE CREDIT ENTRY"
reach_all "Yes" "No"
press "No"
screen_is "CURRENT CREDIT ENTRIES"
press "DELETE"
screen_is "DELETE CREDIT ENTRY"
press "No"
screen_is "CURRENT CREDIT ENTRIES"

# ---- the user's mail, the reader and its delete confirmation
press "Users Mail"
screen_is "USERS MAIL"
reach_all "Read Mail" "Delete Mail" "Security" "Limits" "User Info" "Users Log" "Credits" "New User" "Main" "Exit"
press "Read Mail"
wait_for "Subject:"
# The reader's list holds every line of the mail, however few rows it has:
# its last word comes into view at the end of the list.
subject=$(grep -m1 "Subject:" "$work/screen" | sed 's/.*Subject: *//; s/ *│.*//; s/ *$//')
# In a view narrower than the screen the subject may be cut: the mail is the one it begins.
body_end=$(sql "SELECT body FROM mail WHERE userid = $user AND subject LIKE '$subject%' ORDER BY ID LIMIT 1" |
  tr -s ' \r\n\t' '\n\n\n\n' | grep . | tail -1)
[ -n "$body_end" ] || fail "no mail of user $user with subject '$subject'"
step End
wait_for "$body_end"
reach_all "User Mail" "Delete Mail" "Security" "Limits" "User Info" "Users Log" "Credits" "New User" "Main" "Exit"
press "Delete Mail"
screen_is "DELETE USERS MAIL ENTRY"
press "No"
screen_is "USERS MAIL"

# ---- the user's call log and its delete confirmation
press "Users Log"
screen_is "CALL LOG"
# The filter comes first: every call of the user in a wide date range.
type_edits 1/1/20=1/1/20 12/31/29=12/31/29
tab_to "Todays Calls"
step Right                                # Use Date Range
press "Execute"
screen_is "CALL LOG"
wait_for "User Log"
reach_all "DELETE" "List Type" "Security" "Limits" "User Info" "Users Mail" "User Log" "Credits" "Main" "Exit"
press "DELETE"
screen_is "DELETE LOG ENTRY"
press "No"
screen_is "CALL LOG"
press "Main"

# ---- credits range and call-log filter from the main menu
screen_is "Velloran"
tab_to "Users"
step Down                                 # Credit
press "Execute"
screen_is "Credits Range"
reach_all "New Credits" "Execute" "Main Menu" "Exit"
press "Main Menu"
screen_is "Velloran"
tab_to "Users"
step Down
step Down                                 # Call Log
press "Execute"
screen_is "CALL LOG"
reach_all "Todays Calls" "New Users" "Downloaded File" "Uploaded File" "Added Credit Entry" "Paged Sysop" \
  "Logged In" "Execute" "Main Menu" "Exit"
press "Main Menu"

# ---- preferences
screen_is "Velloran"
keys F2
screen_is "Preferences"
reach_all "Stop Clock while Uploading" "Credit Uploads Immediately" "Charge for partial downloads" \
  "Allow Handles" "No File Attachments" "UPDATE" "Main Menu" "EXIT"
press "Main Menu"
screen_is "Velloran"

keys F10
for _ in $(seq 1 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ -s "$work/status" ] || fail "bbshost did not end after F10"
echo "ok: every screen in ${cols}x${rows}$([ "$from_cols" = "$cols" ] || echo " after ${from_cols}x${from_rows}")"
