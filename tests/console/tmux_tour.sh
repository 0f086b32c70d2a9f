# What both console tours share, sourced by them: bbshost's terminal is the
# detached tmux session "tour" on a socket of the tour's own, the pane is read
# into $work/screen, and a failure shows the screen and bbshost's errors.
# Before sourcing, a tour sets tour_name (in its socket's name) and may set
# fail_label (in the first line of each failure).
scratch_name=tour-$tour_name
. "$(dirname "${BASH_SOURCE[0]}")/../support/scratch.sh"
work=$scratch
socket="velloran-$tour_name-$$"
tmux_() { tmux -L "$socket" "$@"; }
scratch_first() { tmux_ kill-server 2>/dev/null; }

fail() {
  echo "FAIL${fail_label:+ ($fail_label)}: $*" >&2
  echo "---- screen" >&2
  tmux_ capture-pane -p -t tour >&2 2>/dev/null || cat "$work/screen" >&2 || true
  echo "---- bbshost's errors" >&2
  cat "$work/stderr" >&2 2>/dev/null || true
  exit 1
}

# The pane into $work/screen; when it cannot be read, the last one read stays.
capture() { tmux_ capture-pane -p -t tour > "$work/capture" 2>/dev/null && mv "$work/capture" "$work/screen"; }

# Every wait is for something to show; this bound (seconds) only turns a hang
# into a failure that says what was waited for, and is generous for a
# sanitizer build on a loaded machine.
longest_wait=${TOUR_LONGEST_WAIT:-180}
# Runs the command until it succeeds; false once the bound has passed, or
# at once when bbshost has ended (nothing will change on the screen then).
eventually() {
  local deadline=$((SECONDS + longest_wait))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    [ "$1" = ended ] || ! ended || return 1
    sleep 0.05
  done
}

shows() { capture && grep -qF -- "$1" "$work/screen"; }
wait_for() { eventually shows "$1" || fail "the screen never showed '$1'"; }

# bbshost ended: its status is in $work/status.
ended() { [ -s "$work/status" ]; }

keys() { tmux_ send-keys -t tour "$@"; }

# The background of every cell of the pane as tmux reports it ("40".."47",
# "100".."107", "48;5;N", "" for the default), one row a line, cells split by
# blanks; reverse video counts the foreground.
capture_backgrounds() {
  tmux_ capture-pane -p -e -t tour | python3 -c '
import re, sys
for line in sys.stdin.read().split("\n"):
    fg = bg = ""
    reverse = False
    cells = []
    for part in re.split(r"(\x1b\[[0-9;]*m)", line):
        if part.startswith("\x1b["):
            codes = part[2:-1].split(";") if part[2:-1] else ["0"]
            i = 0
            while i < len(codes):
                c = int(codes[i] or 0)
                if c == 0: fg, bg, reverse = "", "", False
                elif c == 7: reverse = True
                elif c == 27: reverse = False
                elif c in (38, 48):
                    n = 3 if codes[i + 1] == "5" else 5
                    value = "48;" + ";".join(codes[i + 1:i + n])
                    if c == 38: fg = value
                    else: bg = value
                    i += n - 1
                elif 30 <= c <= 37 or 90 <= c <= 97: fg = str(c + 10)
                elif c == 39: fg = ""
                elif 40 <= c <= 47 or 100 <= c <= 107: bg = str(c)
                elif c == 49: bg = ""
                i += 1
        else:
            cells += [fg if reverse else bg] * len(part)
    print(" ".join(c or "-" for c in cells))
'
}
