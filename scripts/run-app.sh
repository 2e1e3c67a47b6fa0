#!/usr/bin/env bash
# Sets up the machine, builds Velmora and starts it. Extra arguments go to the application
# (its first argument may be an entry link, e.g. an offer link).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)" --target velmora
exec "$build/velmora" "$@"
