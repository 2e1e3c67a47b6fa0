#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Velmora need (only the missing ones).
set -euo pipefail

packages=(
  build-essential clang lld-16 libclang-rt-14-dev cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev
  libgl-dev libxkbcommon-dev
  fonts-roboto fonts-noto-color-emoji fonts-material-design-icons-iconfont fonts-noto-core
  gnome-keyring dbus dbus-x11
  ccache libsimdjson-dev qt6-multimedia-dev qt6-webengine-dev qt6-webchannel-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  # Another package manager (an unattended upgrade, a software centre) may hold the dpkg lock:
  # wait for it instead of failing at once.
  lock_wait=(-o DPkg::Lock::Timeout=600)
  $sudo_cmd apt-get "${lock_wait[@]}" update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get "${lock_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
fi
