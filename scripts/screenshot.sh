#!/usr/bin/env bash
# Takes the README's picture (docs/viewer.png) of the release build playing a
# generated recording, on a virtual X server. Build first:
#   cmake --preset release && cmake --build build --target OrvaneView orvane-raw
# BUILD_DIR names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
mkdir -p docs
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  python3 scripts/screenshot.py "$build/app/OrvaneView" "$build/tools/orvane-raw" docs/viewer.png
