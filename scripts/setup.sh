#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need (only those missing).
set -euo pipefail
pkgs=(
  build-essential cmake pkg-config git clang clang-tidy libclang-rt-dev
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libgl1-mesa-dri
  libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libfreetype-dev
  rapidjson-dev libtinyxml2-dev libcurl4-openssl-dev libcpp-httplib-dev
  default-jdk-headless libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-dseg python3 openssl strace
  espeak-ng sox libsox-fmt-mp3 lame
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
