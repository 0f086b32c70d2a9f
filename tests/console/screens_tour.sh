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

# The pane with its colours.
pane() { tmux_ capture-pane -e -p -t tour; }

# The pane once it has stopped changing, so that a frame drawn halfway is
# never taken for the answer.
settled() {
  local before now
  before=$(pane)
  for _ in $(seq 1 100); do
    sleep 0.15
    now=$(pane)
    [ "$now" = "$before" ] && break
    before=$now
  done
  printf '%s\n' "$now"
}

# Every answer below is read from $shown, the settled pane that the last key
# was seen to change: each key waits for what it did to show before the next
# is sent or the screen is read, however slow bbshost is.
pane_changed() { [ "$(pane)" != "$shown" ]; }
# Sends keys whose effect shows on the screen (they move the focus, or type)
# after the screen in $shown, and waits for it.
send_and_wait() {
  keys "$@"
  eventually pane_changed || fail "the screen did not change after the keys $*"
  shown=$(settled)
}
press_keys() {
  shown=$(settled)
  send_and_wait "$@"
}

# The screen that is up: its caption, centred on the window's title bar (the
# first row that is not blank), after it the marks of a screen larger than the
# terminal.
caption_is() { capture && [ "$(grep -m1 '[^ ]' "$work/screen" | sed 's/^ *//; s/[ ▲▼◄►]*$//')" = "$1" ]; }
screen_is() {
  eventually caption_is "$1" || fail "the screen '$1' never came up"
  shown=$(settled)
}

# The text of the focused control on a pane: the cells in the focus colours
# (white on blue) that hold more than blanks, without the marks of a button.
# An empty focused edit (blue cells inside the window's face) is named by its
# place, "@row:column". A focused edit whose text is selected shows no text.
focus_of() {
  printf '%s\n' "$1" | awk '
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
focus_shows() { [ "$(focus_of "$(pane)")" = "$1" ]; }
# Sends a key that brings the focus (or the checked button of a group) to the text.
key_to() {
  local want=$1
  shift
  keys "$@"
  eventually focus_shows "$want" || fail "$* never brought the focus to '$want' (showed '$(focus_of "$(pane)")')"
  shown=$(settled)
}

# Tab until the control with this text has the focus (Tab order never needs
# more than 60 steps on these screens). Each Tab is read once the screen has
# changed after it: never a frame from before it, nor a second Tab sent
# before the first was seen.
tab_to() {
  local want=$1 now
  shown=$(settled)
  now=$(focus_of "$shown")
  for _ in $(seq 1 60); do
    [ "$now" = "$want" ] && return 0
    send_and_wait Tab
    now=$(focus_of "$shown")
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
  done
}

# Types into the focused edit, replacing what it held, and waits to see it there.
type_value() {
  local value=$1 want=${2:-$1} now
  shown=$(settled)
  now=$(focus_of "$shown")
  # Emptied until the focus shows no text (the edit shows all it holds: the
  # values here are no wider than their edits); a text shown selected is
  # replaced by the typing.
  for _ in $(seq 1 10); do
    case "$now" in ""|@*) break ;; esac
    send_and_wait End $(printf 'BSpace %.0s' $(seq 0 ${#now}))
    now=$(focus_of "$shown")
  done
  case "$now" in ""|@*) ;; *) fail "the focused edit would not empty: '$now'" ;; esac
  keys -l "$value"
  eventually focus_shows "$want" || fail "the focused edit never showed '$want' (showed '$(focus_of "$(pane)")')"
  shown=$(settled)
}

# Types a value into each edit in Tab order from the focused one.
type_edits() {
  local pair
  for pair in "$@"; do
    type_value "${pair%%=*}" "${pair#*=}"
    send_and_wait Tab
  done
}

window_is() { [ "$(tmux_ display -p -t tour '#{window_width}x#{window_height}')" = "$1" ]; }
resize_to() {
  tmux_ resize-window -t tour -x "$1" -y "$2"
  eventually window_is "$1x$2" || fail "the window never became $1 x $2"
  shown=$(settled)
}
resize_here() {
  if [ "$from_cols" != "$cols" ] || [ "$from_rows" != "$rows" ]; then resize_to "$cols" "$rows"; fi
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
press_keys Tab                            # the empty name edit
type_value "$prefix"
tab_to "Search"
press_keys BTab                           # back to the letter list
key_to "$letter" "$letter"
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
press_keys Tab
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
  resize_to "$from_cols" "$from_rows"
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
keys End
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
key_to "Use Date Range" Right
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
key_to Credit Down
press "Execute"
screen_is "Credits Range"
reach_all "New Credits" "Execute" "Main Menu" "Exit"
press "Main Menu"
screen_is "Velloran"
tab_to "Users"
key_to Credit Down
key_to "Call Log" Down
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
eventually ended || fail "bbshost did not end after F10"
echo "ok: every screen in ${cols}x${rows}$([ "$from_cols" = "$cols" ] || echo " after ${from_cols}x${from_rows}")"
