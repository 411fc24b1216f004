#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, run and test.
# Idempotent: packages already present are left alone.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev libqt6opengl6-dev libqt6svg6 libgl-dev
  libopencv-core-dev libopencv-videoio-dev libopencv-imgcodecs-dev libopencv-imgproc-dev
  ffmpeg libavformat-dev libavcodec-dev libavutil-dev
  libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev libclang-rt-14-dev clang-format
  dpkg-dev file desktop-file-utils shared-mime-info
  xvfb xauth x11-apps python3 libx11-6 libxtst6
  libxcb1-dev libxcb-xfixes0-dev
  libflatbuffers-dev flatbuffers-compiler liblz4-dev libzstd-dev libpugixml-dev
  libhdf5-dev hdf5-filter-plugin-blosc-serial libdeflate-dev
  python3-numpy python3-h5py python3-lz4
  python3-dev pybind11-dev python3-pytest
  openbox picom wmctrl x11-utils x11-xserver-utils
  qt6-wayland weston
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
