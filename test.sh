#!/usr/bin/env bash
# Installs what the build needs (Debian), builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exit status is the tests'.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
install_deps

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLONKO_SANITIZE=ON
cmake --build build -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build --output-on-failure -j "$jobs"
