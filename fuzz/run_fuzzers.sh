#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each over its seed corpus plus a bounded number
# of mutations. Usage: run_fuzzers.sh FUZZ_SOURCE_DIR BUILD_DIR RUNS
# Exit 77 (a skipped test) when clang is not installed.
set -euo pipefail
src=$1
out=$2
runs=${3:-4000}

if ! command -v clang >/dev/null || ! command -v clang++ >/dev/null; then
  echo "clang not found: fuzz targets skipped"
  exit 77
fi

CC=clang CXX=clang++ cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out" -j 4 >/dev/null

for target in bmp dds replay; do
  # New inputs libFuzzer finds go to a scratch folder, never into the checked-in seeds.
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  echo "fuzz_$target: $(ls "$src/corpus/$target" | wc -l) seeds, $runs runs"
  "$out/fuzz_$target" -runs="$runs" -max_len=8192 -timeout=20 -rss_limit_mb=2048 -seed=1 \
      "$scratch" "$src/corpus/$target" 2>&1 | tail -n 3
  rm -rf "$scratch"
  trap - EXIT
done
echo "fuzz targets ran clean"
