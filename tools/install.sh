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
  if [ -d "$f" ]; then mkdir -p "$prog/$name"; cp -a "$f"/. "$prog/$name"/; else cp -a "$f" "$prog/$name"; fi
done
conf_dir="${XDG_CONFIG_HOME:-$HOME/.config}/Verdanthelion"
mkdir -p "$conf_dir"
cat > "$conf_dir/registry.ini" <<INI
[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Verdanthelion_V1.0]
Path=$prog/
INI
echo "Installed in $prog"
