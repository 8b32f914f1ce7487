#!/usr/bin/env bash
# Every member of the game's classes has its zero where it is declared, so a new object never
# starts from what its memory held: clang-tidy's member-initialisation check over every source of
# the game, with the build's compile commands. Usage: members_zero.sh CLANG_TIDY BUILD_DIR GAME_DIR
set -uo pipefail
tidy=$1 build=$2 game=$3
out=$(find "$game" -name '*.cpp' -print0 |
  xargs -0 -P 4 -n 8 "$tidy" -quiet -p "$build" --checks='-*,cppcoreguidelines-pro-type-member-init' \
    --header-filter="^$game/" --extra-arg=-Wno-unknown-warning-option --extra-arg=-Wno-error 2>/dev/null)
found=$(grep -E "pro-type-member-init\]|error:" <<<"$out" | sort -u)
if [ -n "$found" ]; then
  echo "members without their zero:"
  echo "$found"
  exit 1
fi
echo "every member of the game's classes has its zero"
