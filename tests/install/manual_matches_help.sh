#!/usr/bin/env bash
# The manual page and `bbshost --help` name the same version and list the
# same options and commands, each option under the same command, and the
# manual mentions no option that the program lacks. Lines of both lists: "common --db", "console --script",
# "demo", "demo --users", ...
#   manual_matches_help.sh BBSHOST MANPAGE
set -euo pipefail
bbshost=$1
manual=$2
help=$("$bbshost" --help)

from_help() {
  awk '
    /^Options of every command:/ { group = "common"; next }
    /^Without a command:/        { group = "console"; next }
    /^Commands:/                 { group = "commands"; next }
    /^[^ ]/                      { group = ""; next }
    group == "" { next }
    {
      line = $0
      sub(/^-h, |^ *-h, /, "  ", line); sub(/-V, /, "", line)
      if (group == "commands" && line ~ /^  [a-z]/) { split(line, w, " "); command = w[1]; print command; next }
      if (line ~ /^(  |      )--[a-z]/) {
        split(line, w, " ")
        print (group == "commands" ? command : group) " " w[1]
      }
    }' <<<"$help" | sort
}

from_manual() {
  awk '
    /^\.SH / { section = $2; gsub(/"/, "", section); group = (section == "OPTIONS") ? "common" : ""; tag = 0; next }
    /^\.SS / {
      if (section == "OPTIONS") group = "console"
      else if (section == "COMMANDS") { group = $2; gsub(/\\f[A-Z]|"/, "", group); print group }
      next
    }
    /^\.TP/ { tag = 1; next }
    tag == 1 {
      tag = 0
      if (group == "") next
      line = $0; gsub(/\\-/, "-", line)
      n = split(line, w, /[ ,"]+/)
      for (i = 1; i <= n; i++) if (w[i] ~ /^--[a-z]/) print group " " w[i]
    }' "$manual" | sort -u
}

mentioned() { grep -oE -- "$1" | sed 's/\\-/-/g' | sort -u; }

status=0
if ! difference=$(diff -u <(from_help) <(from_manual)); then
  echo "bbshost --help (-) and the manual page (+) list different options or commands:" >&2
  echo "$difference" >&2
  status=1
fi
# Every option the manual mentions anywhere exists.
unknown=$(comm -13 <(mentioned '--[a-z][a-z-]*' <<<"$help") <(mentioned '\\-\\-[a-z]([a-z]|\\-)*' <"$manual"))
if [ -n "$unknown" ]; then
  echo "the manual page mentions options bbshost does not have: $unknown" >&2
  status=1
fi
# The page names the program's version.
version=$("$bbshost" --version | awk '{ print $NF }')
if ! grep -q "^\.TH BBSHOST 1 .* \"Velloran $version\"" "$manual"; then
  echo "the manual page's .TH line does not name version $version" >&2
  status=1
fi
[ $status -ne 0 ] || echo "manual and --help agree: $(from_help | wc -l) options and commands"
exit $status
