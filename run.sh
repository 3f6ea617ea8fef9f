#!/usr/bin/env bash
# Builds Verdanthelion, installs it into a folder of the user's and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
need_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build/app -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDL_BUILD_TESTS=OFF >/dev/null
cmake --build build/app -j2

prog="${VERDANTHELION_HOME:-$HOME/.local/share/Verdanthelion_V1.0}"
tools/install.sh build/app/program "$prog"
exec "$prog/verdanthelion"
