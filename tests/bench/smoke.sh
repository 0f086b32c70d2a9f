#!/usr/bin/env bash
# The benchmark's smoke run: velloran_bench makes its databases at 300 rows
# and runs every operation once, on SQLite, or on the test cluster's
# PostgreSQL when the cluster's folder is given. The bench fails an
# operation that ends on another screen, or whose save is refused; here each
# must also list the rows below, alike on both engines. No time is judged.
#   tests/bench/smoke.sh BENCH [CLUSTER_DIR]
set -euo pipefail
bench=$1 cluster=${2:-}
dir=$(mktemp -d "${TMPDIR:-/tmp}/velloran-bench-smoke-XXXXXX")
trap 'rm -rf "$dir"' EXIT
if [ -n "$cluster" ]; then
  engine=(--engines postgresql --pg "$(cat "$cluster/conninfo") dbname=postgres")
  # The bench keeps a database it loaded once; an earlier run's has its saves in it.
  bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  for family in users credits log; do
    PGOPTIONS="-c client_min_messages=warning" "$bin/psql" -q -h "$cluster" -U velloran -d postgres -v ON_ERROR_STOP=1 \
      -c "DROP DATABASE IF EXISTS bench_${family}_300 WITH (FORCE)" </dev/null
  done
else
  engine=(--engines sqlite)
fi
if ! "$bench" --size 300 --reps 1 --dbdir "$dir/dbs" --out "$dir/results.md" "${engine[@]}" \
    </dev/null >"$dir/log" 2>&1; then
  cat "$dir/log" >&2
  exit 1
fi

# operation|rows listed after its press (for the limits save: fields written;
# the timed save follows the untimed first one, so it changes every field).
expected="user search, letter S|35
user search, prefix SMI|28
credit list, new credits|168
credit list, processed, date range|66
credit list, item text DONATION|24
credit list, one user|100
credit delete + rebuilt list|167
call log, today's calls|7
call log, date range|6
a user's mail list|500
mail reader, 1 MB body|18198
limits UPDATE, three command texts|21"

# Each row's operation and its "listed" column, found by the header's name.
listed=$(awk -F'|' '
  function trim(s) { gsub(/^ +| +$/, "", s); return s }
  /^\| operation/ { for (i = 2; i <= NF; i++) if (trim($i) == "listed") at = i; next }
  /^\|---/ { next }
  /^\| / && at { print trim($2) "|" trim($at) }
' "$dir/results.md")
if [ "$listed" != "$expected" ]; then
  echo "bench smoke: the operations listed other rows than expected (< expected, > listed):" >&2
  diff <(echo "$expected") <(echo "$listed") >&2 || true
  exit 1
fi
echo "bench smoke: every operation ended on its screen with the rows it should list"
