#!/usr/bin/env bash
# install.sh STAGE PROGRAM_DIR: copies the program directory and registers it
# where the program looks for it at start-up.
set -euo pipefail
stage="$1"; prog="${2%/}"
mkdir -p "$prog"
for f in "$stage"/*; do
  name=$(basename "$f")
  # The user's configuration and databases are never overwritten.
  if [ "$name" = "Verdanthelion.conf" ] && [ -e "$prog/$name" ]; then continue; fi
  [ "$name" = "sample" ] && continue
  if [ -d "$f" ]; then mkdir -p "$prog/$name"; cp -a "$f"/. "$prog/$name"/; else cp -a "$f" "$prog/$name"; fi
done
# The sample database goes into the database directory (offset 45 of the
# configuration file, up to its first zero byte; the program directory when
# empty or missing), once: a sample already there is the user's now.
db_dir="$prog"
configured=$(dd if="$prog/Verdanthelion.conf" bs=1 skip=45 count=255 2>/dev/null | cut -d '' -f1 || true)
if [ -n "$configured" ] && [ -d "$configured" ]; then db_dir="${configured%/}"; fi
if [ -d "$stage/sample" ] && [ ! -e "$db_dir/Apple_pedigrees.vdl" ]; then
  cp -rn "$stage"/sample/Apple_pedigrees* "$stage"/sample/Apple_pictures "$db_dir"/
  # The sample's pictures are named from the folder it now lies in.
  /usr/bin/python3 - "$db_dir" <<'PY' || echo "The sample's pictures could not be linked; they are in $db_dir/Apple_pictures"
import sqlite3, sys
folder = sys.argv[1].rstrip('/') + '/'
with sqlite3.connect(folder + 'Apple_pedigrees_M.db') as c:
    c.execute("UPDATE MULTIMED SET File_name = replace(File_name, '@SAMPLE_FOLDER@/', ?) "
              "WHERE File_name LIKE '@SAMPLE_FOLDER@/%'", (folder,))
PY
  echo "Sample database Apple_pedigrees placed in $db_dir"
fi
conf_dir="${XDG_CONFIG_HOME:-$HOME/.config}/Verdanthelion"
mkdir -p "$conf_dir"
cat > "$conf_dir/registry.ini" <<INI
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Verdanthelion_V1.0]
Path=$prog/
INI
echo "Installed in $prog"
