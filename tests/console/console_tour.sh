#!/usr/bin/env bash
# Drives the console as a sysop would: Users, the letter M, Search, Limits,
# a new call time, UPDATE, Exit. Checks the screens by their text and the
# database afterwards: exactly one user changed, to the typed call time.
#   console_tour.sh BBSHOST PLUGIN
set -euo pipefail
bbshost=$1
plugin=$2
work=$(mktemp -d)
socket="velloran-console-$$"
tmux_() { tmux -L "$socket" "$@"; }
cleanup() {
  tmux_ kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "---- screen" >&2
  tmux_ capture-pane -p -t tour 2>/dev/null >&2 || cat "$work/last-screen" >&2 || true
  echo "---- bbshost's errors" >&2
  cat "$work/stderr" >&2 2>/dev/null || true
  exit 1
}

# Waits (at most 20 seconds) until the screen shows the text.
wait_for() {
  local text=$1
  for _ in $(seq 1 200); do
    if tmux_ capture-pane -p -t tour > "$work/screen" 2>/dev/null; then
      cp "$work/screen" "$work/last-screen"
      grep -qF -- "$text" "$work/screen" && return 0
    fi
    sleep 0.1
  done
  fail "the screen never showed '$text'"
}

keys() { tmux_ send-keys -t tour "$@"; }

db="$work/bbs.db"
"$bbshost" demo "$db" > /dev/null
sqlite3 "$db" "SELECT id, CallTime FROM user ORDER BY id" > "$work/before"

# The console needs a terminal: tmux gives it one, detached, with no standard input here.
tmux_ new-session -d -s tour -x 100 -y 32 \
  "env TERM=screen VELLORAN_PLUGIN='$plugin' '$bbshost' --db '$db' 2>'$work/stderr'; echo \$? > '$work/status'; sleep 30"

wait_for "M A I N  M E N U"
wait_for "(*) Users"
keys M-e                                  # Execute with Users checked
wait_for "Select Search Range For User"
keys M                                    # the letter list takes the letter
keys Enter                                # Search is the default button
wait_for "Select A User To Update"
wait_for "Morrison"
keys M-l                                  # Limits for the first user listed
wait_for "USERS LIMITS"
wait_for "Call:"
# The call-time edit has the focus: clear it and type the new time.
keys End BSpace BSpace BSpace BSpace BSpace BSpace
keys 4 3 2 1
wait_for "Call:   4321"
keys M-u                                  # UPDATE
wait_for "Limits Updated Successfully"
keys Escape                               # Exit closes the instance and the console
for _ in $(seq 1 100); do [ -s "$work/status" ] && break; sleep 0.1; done
[ -s "$work/status" ] || fail "bbshost did not end after Exit"
[ "$(cat "$work/status")" = 0 ] || fail "bbshost ended with status $(cat "$work/status")"

sqlite3 "$db" "SELECT id, CallTime FROM user ORDER BY id" > "$work/after"
changed=$(diff "$work/before" "$work/after" | grep -c '^>' || true)
[ "$changed" = 1 ] || { diff "$work/before" "$work/after" >&2 || true; fail "$changed users changed, not 1"; }
id=$( (diff "$work/before" "$work/after" || true) | sed -n 's/^> \([0-9]*\)|4321$/\1/p')
[ -n "$id" ] || fail "the changed user does not have call time 4321"
last=$(sqlite3 "$db" "SELECT last FROM user WHERE id = $id")
case "$last" in [Mm]*) ;; *) fail "user $id ($last) is not an M user" ;; esac
echo "ok: user $id ($last) has call time 4321"
