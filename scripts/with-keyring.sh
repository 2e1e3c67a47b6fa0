#!/usr/bin/env bash
# Runs a command against a private, unlocked gnome-keyring on the current (private) session bus.
# Used by the tests of the real secret store: `dbus-run-session -- scripts/with-keyring.sh CMD`.
# Fails (never skips) when the secret service does not come up.
set -euo pipefail

if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  echo "with-keyring.sh: no session bus; run it under dbus-run-session" >&2
  exit 1
fi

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

export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# In the foreground the daemon stays our child: its pid is known and it ends with this script.
# --unlock reads the password from stdin and creates the unlocked "login" keyring with it.
printf 'test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$scratch/keyring.log" 2>&1 &
keyring_pid=$!

has_owner() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 1 200); do
  has_owner && break
  if ! kill -0 "$keyring_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if ! has_owner; then
  echo "with-keyring.sh: the secret service did not start" >&2
  cat "$scratch/keyring.log" >&2 || true
  exit 1
fi

"$@"
