#!/usr/bin/env bash
# Configures and builds one configuration of CMakePresets.json, by default
# "release" (into build/). Another one: PRESET=asan-ubsan scripts/build.sh.
# BUILD_DIR=<dir> builds the release configuration into another folder.
# TARGETS="OrvaneView orvane-raw" builds only those targets (and what they
# need) instead of everything.
# Further arguments go to the configure step (e.g. -DORVANE_BUILD_BENCH=OFF).
set -euo pipefail
cd "$(dirname "$0")/.."
PRESET=${PRESET:-release}
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
if [ -n "${BUILD_DIR:-}" ]; then
  cmake --preset "$PRESET" -B "$BUILD_DIR" "$@"
  cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
else
  cmake --preset "$PRESET" "$@"
  cmake --build --preset "$PRESET" -j "$(nproc)" "${targets[@]}"
fi
