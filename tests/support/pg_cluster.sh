#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests.
#
#   pg_cluster.sh start <dir>   starts it (or joins one already running there)
#   pg_cluster.sh stop <dir>    leaves it; the last run to leave stops it and
#                               removes its files
#
# The server listens only on a Unix socket in its own folder and trusts every
# local connection; it runs as an unprivileged user when we are root, since
# PostgreSQL refuses to run as root. Several test runs in one build folder
# (ctest started twice) share the cluster: each run registers by the id of
# its ctest process, and runs that died without leaving are forgotten.
#
# <dir>/place tells the tests where the server is (key=value lines: host,
# port, dbname, user). Roles: vdl_admin (superuser), vdl_editor, vdl_reader.
set -euo pipefail

action=${1:-}
dir=${2:-}
if [[ -z $action || -z $dir ]]; then
  echo "usage: $0 start|stop <dir>" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

port=5432
dbname=vdl
admin=vdl_admin

# The server's binaries: pg_config may know only the client's folder.
find_bindir() {
  local d
  if [[ -n ${VDL_PG_BINDIR:-} && -x $VDL_PG_BINDIR/pg_ctl ]]; then echo "$VDL_PG_BINDIR"; return; fi
  d=$(pg_config --bindir 2>/dev/null || true)
  if [[ -n $d && -x $d/pg_ctl && -x $d/initdb ]]; then echo "$d"; return; fi
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [[ -x $d/pg_ctl && -x $d/initdb && -x $d/postgres ]]; then echo "$d"; return; fi
  done
  echo "pg_cluster: no PostgreSQL server found (install the postgresql package)" >&2
  return 1
}

# Runs a command as the cluster's owner, from a folder it can enter and
# without our lock: the server it starts must not hold the lock for its life.
as_owner() {
  if [[ $(id -u) -eq 0 ]]; then
    (cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@" 9>&-)
  else
    (cd / && "$@" 9>&-)
  fi
}

# Where the cluster lives: <dir>/cluster when the owner can reach it and the
# socket's path stays short, otherwise a private folder under /tmp, recorded
# in <dir>/home.
home_of() {
  if [[ -f $dir/home ]]; then cat "$dir/home"; else echo "$dir/cluster"; fi
}

make_home() {
  local home=$dir/cluster
  mkdir -p "$home"
  [[ $(id -u) -eq 0 ]] && chown nobody:nogroup "$home"
  # A socket path is limited to 107 bytes.
  if (( ${#home} > 80 )) || ! as_owner test -w "$home" -a -x "$home"; then
    rm -rf "$home"
    home=$(mktemp -d /tmp/vdl-pg.XXXXXX)
    chmod 700 "$home"
    [[ $(id -u) -eq 0 ]] && chown nobody:nogroup "$home"
    echo "$home" >"$dir/home"
  else
    rm -f "$dir/home"
  fi
  echo "$home"
}

running() {
  local home
  home=$(home_of)
  [[ -f $home/data/postmaster.pid ]] && as_owner "$bindir/pg_ctl" status -D "$home/data" >/dev/null 2>&1
}

# Forgets the runs whose ctest process is gone; prints how many are left.
live_users() {
  local n=0 f
  mkdir -p "$dir/users"
  for f in "$dir"/users/*; do
    [[ -e $f ]] || continue
    if kill -0 "$(basename "$f")" 2>/dev/null; then n=$((n + 1)); else rm -f "$f"; fi
  done
  echo "$n"
}

remove_cluster() {
  local home
  home=$(home_of)
  if [[ -f $home/data/postmaster.pid ]]; then
    as_owner "$bindir/pg_ctl" stop -D "$home/data" -m immediate -w >/dev/null 2>&1 || true
  fi
  rm -rf "$home" "$dir/home" "$dir/place"
}

start_cluster() {
  local home
  remove_cluster
  home=$(make_home)
  as_owner "$bindir/initdb" -D "$home/data" -U "$admin" --auth-local=trust --auth-host=reject \
    --no-locale -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; return 1; }
  as_owner mkdir -p "$home/socket"
  as_owner "$bindir/pg_ctl" start -D "$home/data" -w -t 60 -l "$home/server.log" \
    -o "-c listen_addresses='' -c unix_socket_directories='$home/socket' -c port=$port -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
    >/dev/null || { cat "$home/server.log" >&2; return 1; }
  local psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$home/socket" -p "$port" -U "$admin")
  as_owner "${psql[@]}" -d postgres -c "CREATE DATABASE $dbname" \
    -c "CREATE ROLE vdl_editor LOGIN" -c "CREATE ROLE vdl_reader LOGIN"
  printf 'host=%s\nport=%s\ndbname=%s\nuser=%s\n' "$home/socket" "$port" "$dbname" "$admin" \
    >"$dir/place.new"
  mv "$dir/place.new" "$dir/place"
}

bindir=$(find_bindir)
exec 9>"$dir/lock"
flock 9
me=${VDL_PG_CLUSTER_USER:-$PPID}

case $action in
  start)
    if [[ $(live_users) -eq 0 ]] || ! running || [[ ! -f $dir/place ]]; then start_cluster; fi
    touch "$dir/users/$me"
    echo "PostgreSQL test cluster at $(sed -n 's/^host=//p' "$dir/place")"
    ;;
  stop)
    rm -f "$dir/users/$me"
    if [[ $(live_users) -eq 0 ]]; then remove_cluster; fi
    ;;
  *)
    echo "usage: $0 start|stop <dir>" >&2
    exit 2
    ;;
esac
