#!/usr/bin/env bash
# A cluster made as scripts/run makes it (scripts/pg start on a folder that is not the tests'
# own) keeps every commit it answered through a crash: 20,000 rows committed, every process of
# the cluster killed the moment the commit is answered, the cluster started again, all rows
# there. A cluster made by the older script, which turned durability off, is mended at its next
# start. Usage: RunClusterDurabilityTest.sh STAGE_DIR (the clusters go beside it).
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
beside=$(cd "$(dirname "$1")" && pwd)

[ -x /usr/lib/postgresql/15/bin/pg_ctl ] || { echo "PostgreSQL 15 is not installed"; exit 77; }

fail() { echo "FAIL: $*" >&2; exit 1; }
clusters=()
cleanup() {
  for c in "${clusters[@]}"; do
    "$top/scripts/pg" stop "$c" >/dev/null 2>&1 || true
    rm -rf "$c"
  done
}
trap cleanup EXIT

# new_cluster VAR: a folder of its own for a cluster, in VAR; run in this shell, not in $(...),
# so that the clean-up knows it.
new_cluster() {
  local c
  c=$(cd "$(mktemp -d "$beside/pg-durability-XXXXXX")" && pwd)
  clusters+=("$c")
  printf -v "$1" '%s' "$c"
}
psql_() {
  local c=$1; shift
  PGOPTIONS='-c client_min_messages=warning' psql -X -q -v ON_ERROR_STOP=1 -h "$("$top/scripts/pg" host "$c")" -p "$("$top/scripts/pg" port "$c")" -U postgres -d postgres "$@"
}
setting() { psql_ "$1" -tAc "SHOW $2"; }

# Every process of the cluster at once, as a crash of the database or the machine ends them.
crash() {
  local pm children
  pm=$(head -1 "$1/data/postmaster.pid")
  children=$(pgrep -P "$pm" || true)
  # shellcheck disable=SC2086
  kill -KILL "$pm" $children
  for pid in $pm $children; do
    while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
  done
}

# Commits rows, crashes the cluster as soon as the commit is answered, starts it again and
# counts what is there.
kept_after_crash() {
  local c=$1 rows=20000
  psql_ "$c" -c "DROP TABLE IF EXISTS saved; CREATE TABLE saved (n integer)"
  psql_ "$c" -c "BEGIN; INSERT INTO saved SELECT generate_series(1, $rows); COMMIT;" && crash "$c"
  "$top/scripts/pg" start "$c"
  local count
  count=$(psql_ "$c" -tAc "SELECT count(*) FROM saved")
  [ "$count" = "$rows" ] || fail "$count of $rows answered rows were there after the crash of $c"
}

durable() {
  for name in fsync synchronous_commit full_page_writes; do
    [ "$(setting "$1" "$name")" = on ] || fail "$name is $(setting "$1" "$name") in $1"
  done
}

# 1. A new cluster, as scripts/run makes its own.
new_cluster made
"$top/scripts/pg" start "$made"
durable "$made"
for round in 1 2 3; do kept_after_crash "$made"; done
echo "a new cluster kept every answered commit through three crashes"

# 2. A cluster as the older script left it: its three settings off, written into postgresql.conf.
new_cluster old
"$top/scripts/pg" start "$old"
"$top/scripts/pg" stop "$old"
conf="$old/data/postgresql.conf"
# Rewritten in place, so the file keeps its owner.
kept=$(grep -vxF "include_if_exists = 'kestrova-durability.conf'" "$conf")
printf '%s\n' "$kept" > "$conf"
rm -f "$old/data/kestrova-durability.conf"
printf 'fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n' >> "$conf"
# Its next start mends it, and a start after that changes nothing more.
"$top/scripts/pg" start "$old"
durable "$old"
"$top/scripts/pg" stop "$old"
before=$(cat "$conf")
"$top/scripts/pg" start "$old"
[ "$(cat "$conf")" = "$before" ] || fail "a second start changed postgresql.conf again"
[ "$(grep -c "^include_if_exists = 'kestrova-durability.conf'\$" "$conf")" = 1 ] || fail "the include is not there once"
! grep -qE '^(fsync|synchronous_commit|full_page_writes) = off$' "$conf" || fail "the old settings are still in postgresql.conf"
durable "$old"
kept_after_crash "$old"
echo "a cluster made with durability off was mended at its next start"
echo "PASS"
