#!/usr/bin/env bash
# Lists the project's own C++ sources, one per line, relative to the
# repository root: what scripts/format.sh formats and scripts/check-format.sh
# checks. Generated files live in build folders and are not listed.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -- \
  'app/*.cpp' 'app/*.h' 'display/*.cpp' 'display/*.h' 'sources/*.cpp' 'sources/*.h' \
  'mainwindow/*.cpp' 'mainwindow/*.h' 'dialogs/*.cpp' 'dialogs/*.h' \
  'base/*.cpp' 'base/*.h' 'driver/*.cpp' 'driver/*.h' 'tools/*.cpp' 'tools/*.h' \
  'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h' \
  'timeline/*.cpp' 'timeline/*.h'
