#!/usr/bin/env bash
# Tries Velmora without the platform's server (a developer tool, not part of the application).
# Sets up the machine, builds the application against the local platform in build/local, starts
# the local platform (the fixture world, on 127.0.0.1 only) and then the application on a private
# session bus with its own unlocked keyring, and stops the platform when the application exits.
# The platform prints the fixture accounts, their password and the e-mailed code when it starts.
#   scripts/run-local.sh [--port N] [ENTRY-LINK]      (default port 8765)
# A second role signs in from another window against the platform that is already running
# (the patient in one window, the doctor in the other); it has a keyring of its own too:
#   scripts/run-local.sh --window [--port N] [ENTRY-LINK]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

window_only=0
if [[ "${1:-}" == "--window" ]]; then
  window_only=1
  shift
fi
port=8765
if [[ "${1:-}" == "--port" ]]; then
  port="${2:-}"
  shift 2 || true
fi
if ! [[ "$port" =~ ^[0-9]{1,5}$ ]] || ((port < 1 || port > 65535)); then
  echo "run-local.sh: --port takes a number from 1 to 65535" >&2
  exit 2
fi

bash "$root/scripts/setup.sh"
build="$root/build/local"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_BUILD_TESTS=OFF \
  -DVELMORA_BUILD_TOOLS=ON -DVELMORA_API_BASE_URL="http://127.0.0.1:$port" \
  -DVELMORA_GATEWAY_CHECKOUT_SCRIPT_URL="http://127.0.0.1:$port/local/payments/checkout.js"
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target velmora velmora_local_platform

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }
if [[ "$EUID" -eq 0 && -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]]; then
  echo "run-local.sh: running as root, the checkout window (Qt WebEngine) opens only with QTWEBENGINE_DISABLE_SANDBOX=1 set" >&2
fi
if ((window_only)); then
  if ! listening; then
    echo "run-local.sh: no local platform listens on 127.0.0.1:$port; start one with scripts/run-local.sh first" >&2
    exit 1
  fi
  status=0
  dbus-run-session -- "$root/scripts/with-keyring.sh" --keep-home "$build/velmora" "$@" || status=$?
  exit "$status"
fi
if listening; then
  echo "run-local.sh: something already listens on 127.0.0.1:$port; choose another with --port," >&2
  echo "  or open another window against it with: scripts/run-local.sh --window --port $port" >&2
  exit 1
fi

platform_pid=""
stop_platform() {
  if [[ -n "$platform_pid" ]]; then
    kill "$platform_pid" 2>/dev/null || true
    wait "$platform_pid" 2>/dev/null || true
  fi
}
trap stop_platform EXIT
trap 'exit 130' INT TERM

"$build/tools/velmora_local_platform" --port "$port" &
platform_pid=$!
for _ in $(seq 1 200); do
  listening && break
  kill -0 "$platform_pid" 2>/dev/null || break
  sleep 0.05
done
if ! listening || ! kill -0 "$platform_pid" 2>/dev/null; then
  echo "run-local.sh: the local platform did not start" >&2
  exit 1
fi

status=0
dbus-run-session -- "$root/scripts/with-keyring.sh" --keep-home "$build/velmora" "$@" || status=$?
exit "$status"
