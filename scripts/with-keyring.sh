#!/usr/bin/env bash
# Runs a command against a private, unlocked gnome-keyring on the current (private) session bus.
# Used by the tests of the real secret store: `dbus-run-session -- scripts/with-keyring.sh CMD`.
# The command then has a scratch home of its own too. With --keep-home it keeps the user's home
# and only the keyring lives in the scratch folder (scripts/run-local.sh runs the app that way).
# Fails (never skips) when the secret service does not come up.
set -euo pipefail

keep_home=0
if [[ "${1:-}" == "--keep-home" ]]; then
  keep_home=1
  shift
fi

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

mkdir -p "$scratch/data" "$scratch/run"
chmod 700 "$scratch/run"
# The keyring's files and sockets stay in the scratch folder, away from the user's own keyring.
keyring_env=(HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run")
if ((!keep_home)); then
  export "${keyring_env[@]}"
fi

# In the foreground the daemon stays our child: its pid is known and it ends with this script.
# --unlock reads the password from stdin and creates the unlocked "login" keyring with it: an
# empty one would make no default collection, so a throwaway that nobody sees, gone with the run.
head -c 24 /dev/urandom | base64 | tr -d '\n' |
  env "${keyring_env[@]}" gnome-keyring-daemon --foreground --unlock --components=secrets \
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
