#!/usr/bin/env bash
# install.sh STAGE PROGRAM_DIR: copies the program directory and registers it
# where the program looks for it at start-up.
set -euo pipefail
stage="$1"; prog="${2%/}"
mkdir -p "$prog"
# A program folder without a configuration is a new install.
new_install=true
[ -e "$prog/Verdanthelion.conf" ] && new_install=false
for f in "$stage"/*; do
  name=$(basename "$f")
  # The user's configuration and databases are never overwritten.
  if [ "$name" = "Verdanthelion.conf" ] && [ -e "$prog/$name" ]; then continue; fi
  [ "$name" = "sample" ] && continue
  if [ -d "$f" ]; then mkdir -p "$prog/$name"; cp -a "$f"/. "$prog/$name"/; else cp -a "$f" "$prog/$name"; fi
done
# A new install keeps the user's databases apart from the program's own
# files: a folder named after the program in the user's documents (their
# data folder when they have no documents folder), written into the
# configuration's directory field (offset 45, ending with a zero byte). An
# existing configuration is left as it is.
if $new_install; then
  docs=$(xdg-user-dir DOCUMENTS 2>/dev/null || true)
  if [ -z "$docs" ] || [ "${docs%/}" = "${HOME%/}" ] || [ ! -d "$docs" ]; then docs="$HOME/Documents"; fi
  if [ -d "$docs" ]; then bases="${docs%/}/Verdanthelion"
  else bases="${XDG_DATA_HOME:-$HOME/.local/share}/Verdanthelion"; fi
  field="$bases/"
  if [ "$(printf '%s' "$field" | wc -c)" -le 254 ] && mkdir -p "$bases"; then
    { printf '%s' "$field"; head -c $((255 - $(printf '%s' "$field" | wc -c))) /dev/zero; } |
      dd of="$prog/Verdanthelion.conf" bs=1 seek=45 conv=notrunc status=none
    echo "Databases go into $bases"
  fi
fi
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
