#!/usr/bin/env bash
# Runs a command against a private, unlocked gnome-keyring on the current (private) session bus.
# Used by the tests of the real secret store: `dbus-run-session -- scripts/with-keyring.sh CMD`.
set -euo pipefail
scratch="$(mktemp -d)"
trap 'kill "${GNOME_KEYRING_PID:-0}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets)"
export GNOME_KEYRING_CONTROL GNOME_KEYRING_PID
"$@"
