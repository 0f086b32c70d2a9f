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

# Waits (at most 20 seconds) until the screen shows the text.
wait_for() {
  local text=$1
  for _ in $(seq 1 400); do
    capture && grep -qF -- "$text" "$work/screen" && return 0
    sleep 0.05
  done
  fail "the screen never showed '$text'"
}

keys() { tmux_ send-keys -t tour "$@"; }
