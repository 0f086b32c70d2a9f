# Sourced by the shell tests. $scratch is a folder of the test's own under
# $TMPDIR (or /tmp), named after scratch_name (set before sourcing): removed
# when the test passes, kept and named when it fails, so that what it failed
# on can be looked at. A test with more to undo at its end (a server to stop)
# puts it in a function named scratch_first, run before the folder goes.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velloran-${scratch_name:-test}-XXXXXX")
scratch_end() {
  local status=$?
  if declare -F scratch_first >/dev/null; then scratch_first || true; fi
  if [ "$status" -eq 0 ]; then
    rm -rf "$scratch"
  else
    echo "kept for a look: $scratch" >&2
  fi
}
trap scratch_end EXIT
