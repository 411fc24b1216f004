#!/usr/bin/env bash
# Installs what is missing, then builds and tests every configuration of
# CMakePresets.json:
#   release     every test, the install and Debian package tests among them
#   asan-ubsan  every test again, with AddressSanitizer and
#               UndefinedBehaviorSanitizer
#   tsan        the threaded tests, with ThreadSanitizer
#   fuzz        a short libFuzzer run of the raw file reader over its corpus
# First of all, the C++ sources must match .clang-format.
# Tests run in parallel, one per core. Compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
# Our code builds without warnings: a warning fails the run.
configure=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)

timings=()
step() {
  local name=$1 started=$SECONDS
  shift
  echo "=== $name"
  "$@"
  timings+=("$(printf '%-22s %5d s' "$name" $((SECONDS - started)))")
}

step "format check" scripts/check-format.sh

for preset in release asan-ubsan tsan fuzz; do
  step "build $preset" env PRESET="$preset" scripts/build.sh "${configure[@]}"
  step "test $preset" ctest --preset "$preset" -j "$jobs"
done

echo "=== time per step"
printf '%s\n' "${timings[@]}"
