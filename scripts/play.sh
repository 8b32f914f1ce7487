#!/usr/bin/env bash
# Installs what is missing, builds the game in the release configuration (the executable, its
# assets and its Java side; not the tests or benchmarks) and starts it: in a window when there is
# a display, headless otherwise. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target tamberlux
args=("$@")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  case " ${args[*]-} " in *" --headless "*) ;; *) args=(--headless --seconds 10 "${args[@]}") ;; esac
fi
exec build/release/app/tamberlux "${args[@]}"
