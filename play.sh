#!/usr/bin/env bash
# Installs what the build needs (Debian), builds the game optimised into build-release/ with
# its generated data, and starts it. Options are passed through: ./play.sh -f, ./play.sh --scale 2.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPLONKO_SANITIZE=OFF \
  -DPLONKO_TESTS=OFF -DPLONKO_BENCH=OFF
cmake --build build-release -j "$jobs"
# The game finds build-release/data beside itself; --data DIR among the options overrides it.
exec build-release/plonko "$@"
