#!/usr/bin/env bash
# Re-records the regression replays with the game itself. Run it after a deliberate change
# to the simulation, the course generator or the frame loop has made them desync, and
# commit the new .rec files with that change.
#   tests/data/replays/record.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../../build}"
game="$build/plonko"
data="$build/data"
"$game" --headless --data "$data" --nodraw --autopilot --seed 7 \
  --script "$here/full_race.txt" --record "$here/full_race.rec"
# No --seed: the race seeds itself from the (virtual) calendar second.
"$game" --headless --data "$data" --nodraw --autopilot \
  --script "$here/jump_mouse.txt" --record "$here/jump_mouse.rec" > /dev/null
ls -l "$here"/*.rec
