#!/usr/bin/env bash
# Lists the project's own C++ sources, one per line, relative to the
# repository root: what scripts/format.sh formats and scripts/check-format.sh
# checks. Generated files live in build folders and are not listed.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -- '*.cpp' '*.h'
