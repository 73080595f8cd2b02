#!/usr/bin/env bash
# Installs what is missing, builds the standalone application and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --target orvane_Standalone -j"$(nproc)"
exec "$root/build/orvane_artefacts/Release/Standalone/ORVANE" "$@"
