#!/usr/bin/env bash
# Installs what is missing, builds the default (checked) configuration and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=${PRESET:-default}
extra=()
if [ "${CI:-}" = "true" ]; then extra+=(-DTAMBERLUX_WERROR=ON); fi
cmake --preset "$preset" "${extra[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
ctest --preset "$preset" -j "$(nproc)" "$@"
