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

if [[ "${VELMORA_LOCAL_SESSION_STAGE:-}" == "1" ]]; then
  # Second stage, run by dbus-run-session: a keyring of our own on the private bus, then the app.
  unset VELMORA_LOCAL_SESSION_STAGE
  scratch="$(mktemp -d)"
  keyring_pid=""
  cleanup() {
    if [[ -n "$keyring_pid" ]]; then
      kill "$keyring_pid" 2>/dev/null || true
      wait "$keyring_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
  }
  trap cleanup EXIT
  mkdir -p "$scratch/data" "$scratch/run"
  chmod 700 "$scratch/run"
  # The keyring's files and sockets stay in the scratch folder, away from the user's own keyring.
  # An empty password makes no "login" keyring (so no default collection); a throwaway password
  # that nobody sees makes an unlocked one, which disappears with this run.
  head -c 24 /dev/urandom | base64 | tr -d '\n' |
    XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" \
      gnome-keyring-daemon --foreground --unlock --components=secrets >"$scratch/keyring.log" 2>&1 &
  keyring_pid=$!
  has_owner() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
  }
  for _ in $(seq 1 200); do
    has_owner && break
    kill -0 "$keyring_pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! has_owner; then
    echo "run-local.sh: the private keyring did not start" >&2
    cat "$scratch/keyring.log" >&2 || true
    exit 1
  fi
  status=0
  "$@" || status=$?
  exit "$status"
fi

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
  VELMORA_LOCAL_SESSION_STAGE=1 dbus-run-session -- "$root/scripts/run-local.sh" "$build/velmora" "$@" || status=$?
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
VELMORA_LOCAL_SESSION_STAGE=1 dbus-run-session -- "$root/scripts/run-local.sh" "$build/velmora" "$@" || status=$?
exit "$status"
