#!/usr/bin/env bash
# Hostile play on every course and plating screen for as long as given: each screen runs further
# seeds (after the fixed ones every test run plays) for its share of SECONDS of wall time, all
# screens side by side. Prints the seeds run per screen and, for every failure, its seed and its
# whole input as a script (also kept in build/hostile/).
#
#   bash scripts/hostile.sh [SECONDS]        default 600; the release build when there is one
#   bash scripts/hostile.sh --replay FILE    plays a failure's script again on its screen
#   bash scripts/hostile.sh --seed SCREEN N  plays seed N on SCREEN (hostile play, then the finisher)
#
# SCREENS (an extended regular expression, default all) names the screens to run, e.g.
# SCREENS='Tempura_Level2|Okonomiyaki_Level3'. JOBS (default: the number of processors) screens run at once (their first case: the further
# seeds run there); FIRST_SEED (default 1000) is the
# first of the further seeds.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${PRESET:-}
if [ -z "$preset" ]; then
    if [ -d build/release ]; then preset=release; else preset=default; fi
fi
if [ ! -d "build/$preset" ]; then cmake --preset "$preset" >/dev/null; fi
cmake --build --preset "$preset" -j "$(nproc)" --target game_tests >/dev/null
tests="build/$preset/tests/game_tests"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

if [ "${1:-}" = "--replay" ]; then
    file=$(realpath "$2")
    TAMBERLUX_HOSTILE_REPLAY="$file" "$tests" --gtest_filter='Screens/Hostile.*' 2>/dev/null |
        grep '^replay ' || true
    exit 0
fi

if [ "${1:-}" = "--seed" ]; then
    TAMBERLUX_HOSTILE_SEED="$3" "$tests" --gtest_filter="Screens/Hostile.FinishesAfterHostilePlay/$2_0" 2>/dev/null |
        grep -E '^(hostile |# )' || true
    exit 0
fi

seconds=${1:-600}
jobs=${JOBS:-$(nproc)}
out=build/hostile
rm -rf "$out"
mkdir -p "$out"
mapfile -t screens < <("$tests" --gtest_list_tests --gtest_filter='Screens/Hostile.*' | sed -n 's#^  [^/]*/\([A-Za-z0-9_]*_0\) .*#\1#p' |
    grep -E "^(${SCREENS:-.*})_0\$")
# Each screen gets its share of the wall time the jobs give together (no more jobs than screens).
if [ "$jobs" -gt "${#screens[@]}" ]; then jobs=${#screens[@]}; fi
share=$(awk -v s="$seconds" -v j="$jobs" -v n="${#screens[@]}" 'BEGIN { printf "%.0f", s * j / n }')
echo "hostile play: ${#screens[@]} screens, ${share} s each, $jobs at once"
export TAMBERLUX_HOSTILE_SECONDS=$share TAMBERLUX_HOSTILE_OUT=$out TAMBERLUX_HOSTILE_FIRST_SEED=${FIRST_SEED:-1000}
printf '%s\n' "${screens[@]}" | xargs -P "$jobs" -I{} sh -c \
    '"$0" --gtest_filter="Screens/Hostile.FinishesAfterHostilePlay/{}" > "$1/{}.log" 2>/dev/null || true' "$tests" "$out"
grep -h '^hostile ' "$out"/*.log || true
failures=$(find "$out" -name '*-*.txt' | sort)
if [ -z "$failures" ]; then
    echo "no failures"
    exit 0
fi
for f in $failures; do
    echo "=== $f"
    cat "$f"
done
exit 1
