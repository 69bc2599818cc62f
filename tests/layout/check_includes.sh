#!/usr/bin/env bash
# Keeps the arrows of the house pointing one way: every quoted include under src/ must name a
# room its own room may see, and only the window front end and the picture readers may
# include SDL. A new room must be added to the table below, with the rooms it may see, before
# this passes: the table is the one place that says which way the includes point.
#   tests/layout/check_includes.sh SRC_DIR
set -u
src="${1:?usage: check_includes.sh SRC_DIR}"

# The game itself: one layer that sees the machine only through the Platform and Device
# interfaces in shell/. Its modules share the Game value (shell/game.h gathers every module's
# state), so they may include one another's headers, within the limits below.
core="shell input race sim render screen"
declare -A may_see=(
  [sim]="sim race input shell"
  [input]="input shell"
  # The race reset puts the camera at its start position.
  [race]="race sim input shell screen"
  [render]="$core"
  [screen]="$core"
  [shell]="$core"
  [device]="device shell"
  # Sound reads the game state after each step; the front ends play it.
  [sound]="sound $core"
  # The records file and atomic writes: the standard library only.
  [records]="records"
  [frontend]="frontend records device $core"
  [replay]="replay frontend records $core"
  [headless]="headless replay frontend records sound device $core"
  [window]="window replay frontend records sound device $core"
  [app]="app window headless replay frontend records device $core"
)
sdl_rooms="window device"

failures=0
fail() { echo "check_includes: $*"; failures=$((failures + 1)); }

for dir in "$src"/*/; do
  room=$(basename "$dir")
  if [ -z "${may_see[$room]+set}" ]; then
    fail "src/$room is a room the table in tests/layout/check_includes.sh does not know: add it with the rooms it may include"
    continue
  fi
  allowed=" ${may_see[$room]} "
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#include "([^"]*)".*/\1/' <<<"$rest")
    case "$target" in
      */*) to=${target%%/*} ;;
      *) continue ;;  # a header beside the file
    esac
    [[ "$allowed" == *" $to "* ]] ||
      fail "${file#"$src"/}:$line includes \"$target\": $room may not see $to (it may see:${may_see[$room]//$'\n'/ })"
  done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" 2>/dev/null)
  if [[ " $sdl_rooms " != *" $room "* ]]; then
    while IFS= read -r hit; do
      fail "${hit#"$src"/}: only $sdl_rooms may include SDL"
    done < <(grep -rn -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]SDL' "$dir" 2>/dev/null | cut -d: -f1,2)
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "check_includes: $failures include(s) against the arrows"
  exit 1
fi
echo "check_includes: every include of $src follows the arrows"
