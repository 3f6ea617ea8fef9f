#!/usr/bin/env bash
# A PostgreSQL server of your own, to try team databases on one computer.
#
#   tools/team-server.sh start [folder]   start it (made at the first start)
#   tools/team-server.sh stop [folder]    stop it
#   tools/team-server.sh show [folder]    say how to reach it
#
# The folder defaults to ~/.local/share/Verdanthelion/server. The server runs
# as you, with your login name as its superuser, and keeps its socket in the
# folder: you connect through it without a password. It also listens on
# localhost (port $VDL_SERVER_PORT, 5433 unless set), where it asks for a
# password, so that it does not clash with a system PostgreSQL on 5432.
set -euo pipefail

action=${1:-}
folder=${2:-${XDG_DATA_HOME:-$HOME/.local/share}/Verdanthelion/server}
port=${VDL_SERVER_PORT:-5433}
dbname=verdanthelion
user=$(id -un)

usage() {
  echo "usage: $0 start|stop|show [folder]" >&2
  exit 2
}
[[ -n $action ]] || usage

if [[ $(id -u) -eq 0 ]]; then
  echo "PostgreSQL does not run as root: start the server as the user who will use it." >&2
  exit 1
fi

bindir=""
for d in "$(pg_config --bindir 2>/dev/null || true)" $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
  if [[ -n $d && -x $d/pg_ctl && -x $d/initdb ]]; then bindir=$d; break; fi
done
if [[ -z $bindir ]]; then
  echo "No PostgreSQL server is installed: sudo apt-get install postgresql" >&2
  exit 1
fi

data=$folder/data
socket=$folder/socket

show() {
  cat <<EOF
The server runs in $folder.

In Verdanthelion, press "Create a new database", tick the PostgreSQL server box and give:
  Host      $socket
  Port      $port
  Database  $dbname
  User      $user

The program then writes the marker file N.vdl of a team database N in your
database folder; it reads:

Verdanthelion server database
host=$socket
port=$port
dbname=$dbname
user=$user
schema=N

From another account or computer, use host=localhost (or this computer's
name, once the server listens there) after giving the role a password
(ALTER ROLE ... PASSWORD) and putting it in that user's ~/.pgpass.
EOF
}

case $action in
  start)
    if [[ ! -f $data/PG_VERSION ]]; then
      mkdir -p "$folder"
      chmod 700 "$folder"
      "$bindir/initdb" -D "$data" -U "$user" --auth-local=trust --auth-host=scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 ||
        { cat "$folder/initdb.log" >&2; exit 1; }
      mkdir -p "$socket"
      first=1
    fi
    if "$bindir/pg_ctl" status -D "$data" >/dev/null 2>&1; then
      echo "The server is already running."
    else
      "$bindir/pg_ctl" start -D "$data" -w -l "$folder/server.log" \
        -o "-c listen_addresses=localhost -c port=$port -c unix_socket_directories='$socket'" \
        >/dev/null || { tail -n 20 "$folder/server.log" >&2; exit 1; }
    fi
    if [[ -n ${first:-} ]]; then
      "$bindir/psql" -X -q -h "$socket" -p "$port" -d postgres -c "CREATE DATABASE $dbname"
    fi
    show
    ;;
  stop)
    if "$bindir/pg_ctl" status -D "$data" >/dev/null 2>&1; then
      "$bindir/pg_ctl" stop -D "$data" -m fast -w >/dev/null
      echo "The server is stopped; its databases stay in $folder."
    else
      echo "The server is not running."
    fi
    ;;
  show) show ;;
  *) usage ;;
esac
