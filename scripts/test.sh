#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs every test; then builds
# the threaded tests with ThreadSanitizer and runs them again.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 600

BUILD_DIR=build-tsan scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_SANITIZE=thread \
  -DORVANE_BUILD_BENCH=OFF -DORVANE_BUILD_TOOLS=OFF
ctest --test-dir build-tsan --output-on-failure --timeout 600 -L tsan
