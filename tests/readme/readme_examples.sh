#!/usr/bin/env bash
# Runs the examples of the README as written, so the README cannot drift from
# the program. An indented block after "<!-- example: NAME -->" is written to
# the file NAME; one after "<!-- example: shell -->" is a shell session: each
# "$ " line runs (it must exit 0) in a scratch folder that stands for the root
# of the repository, and the lines after it, when there are any, are exactly
# what it prints.
#   readme_examples.sh README BUILD_DIR
set -uo pipefail
readme=$1
build=$(cd "$2" && pwd)
scratch_name=readme
. "$(dirname "$0")/../support/scratch.sh"
ln -s "$build" "$scratch/build"

failures=0
ran=0
fail() {
  echo "README example: $*" >&2
  failures=$((failures + 1))
}

# Runs one command of a shell block and compares what it printed.
check() {
  local command=$1 expected=$2 got status
  ran=$((ran + 1))
  got=$(cd "$scratch" && bash -c "$command" 2>&1 </dev/null)
  status=$?
  if [ "$status" -ne 0 ]; then
    fail "'$command' exited with $status:"$'\n'"$got"
  elif [ -n "$expected" ] && [ "$got" != "$expected" ]; then
    fail "'$command' printed"$'\n'"$got"$'\n'"where the README shows"$'\n'"$expected"
  fi
}

# Blocks in README order: NAME then its lines, four-space indent removed.
name="" block=() in_block=0
flush() {
  [ -n "$name" ] || return 0
  if [ ${#block[@]} -eq 0 ]; then
    fail "no indented block after the marker for $name"
  elif [ "$name" = shell ]; then
    local command="" expected="" line
    for line in "${block[@]}"; do
      if [ "${line:0:2}" = '$ ' ]; then
        [ -z "$command" ] || check "$command" "$expected"
        command=${line:2} expected=""
      elif [ -n "$command" ]; then
        expected+=${expected:+$'\n'}$line
      fi
    done
    [ -z "$command" ] || check "$command" "$expected"
  else
    printf '%s\n' "${block[@]}" >"$scratch/$name"
  fi
  name="" block=() in_block=0
}

while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ ^\<!--\ example:\ ([^ ]+)\ --\>$ ]]; then
    flush
    name=${BASH_REMATCH[1]}
    continue
  fi
  [ -n "$name" ] || continue
  if [ "${line:0:4}" = "    " ]; then
    in_block=1
    block+=("${line:4}")
  elif [ -z "$line" ]; then
    # A blank line inside a block belongs to it unless the block ends there.
    [ $in_block -eq 0 ] || block+=("")
  else
    while [ ${#block[@]} -gt 0 ] && [ -z "${block[-1]}" ]; do unset 'block[-1]'; done
    flush
  fi
done <"$readme"
while [ ${#block[@]} -gt 0 ] && [ -z "${block[-1]}" ]; do unset 'block[-1]'; done
flush

if [ "$ran" -eq 0 ]; then
  fail "no shell examples found in $readme"
fi
if [ "$failures" -ne 0 ]; then
  echo "$failures of the README's examples failed" >&2
  exit 1
fi
echo "the README's $ran example commands ran as written"
