#!/usr/bin/env bash
# Builds Verdanthelion with its tests and runs the whole suite headless.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVDL_BUILD_TESTS=ON >/dev/null
cmake --build build/test -j2
export QT_QPA_PLATFORM=offscreen
cd build/test && ctest --output-on-failure -j2 --timeout 600
