#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
exec build/app/OrvaneView "$@"
