#!/usr/bin/env bash
# The team database benchmark: a PostgreSQL cluster of its own (the tests'
# script, in the bench build folder, never the machine's server), the
# delaying proxy at 2 ms and 20 ms of round trip, and vdl_bench_team on each
# generated database; everything it started is stopped at the end.
#
#   bench/team.sh <build folder> <databases folder> <size> ...
#
# VDL_TEAM_REPS=<n> sets the runs of each figure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$1
data=$2
shift 2

cluster="$build/team-cluster"
export VDL_PG_CLUSTER_USER=$$
proxy=""
stop() {
  [[ -n $proxy ]] && kill "$proxy" 2>/dev/null || true
  "$root/tests/support/pg_cluster.sh" stop "$cluster" || true
}
trap stop EXIT
"$root/tests/support/pg_cluster.sh" start "$cluster" >/dev/null
socket="$(sed -n 's/^host=//p' "$cluster/place")/.s.PGSQL.$(sed -n 's/^port=//p' "$cluster/place")"

# The proxy says on its first line which port delays by how much.
ports="$cluster/proxy-ports"
rm -f "$ports"
/usr/bin/python3 "$root/bench/delay_proxy.py" "$socket" 2 20 >"$ports" &
proxy=$!
for _ in $(seq 50); do [[ -s $ports ]] && break; sleep 0.1; done
[[ -s $ports ]] || { echo "the delaying proxy did not start" >&2; exit 1; }
delayed=()
for delayAndPort in $(head -n 1 "$ports"); do delayed+=(--delayed "$delayAndPort"); done

reps=()
[[ -n ${VDL_TEAM_REPS:-} ]] && reps=(--reps "$VDL_TEAM_REPS")
for s in "$@"; do
  echo "== team database: Apples_$s"
  "$build/bench/vdl_bench_team" "${reps[@]}" --cluster "$cluster" "${delayed[@]}" \
    "$data" "Apples_$s" 2>&1 | grep -v '^QStandardPaths\|^  measuring'
done
