#!/usr/bin/env bash
# Installs what is missing, builds the viewer in Release (the viewer alone:
# scripts/test.sh builds the tests and benchmarks) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
TARGETS=OrvaneView scripts/build.sh
exec build/app/OrvaneView "$@"
