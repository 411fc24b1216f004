#!/usr/bin/env bash
# Installs what is missing, then builds and tests every configuration of
# CMakePresets.json:
#   release     every test, the install and Debian package tests among them;
#               then the Python module's benchmark (figures, no pass or fail)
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
  if [ "$preset" = release ]; then
    # The Python module's read rates: figures, never a pass or a failure.
    step "python bench" bash -c 'PYTHONPATH=build/python /usr/bin/python3 bench/bench_python.py || echo "(the Python benchmark did not run to the end)"'
  fi
done

echo "=== time per step"
printf '%s\n' "${timings[@]}"
