#!/usr/bin/env bash
# Formats the project's C++ sources in place with clang-format and the
# repository's .clang-format (file list: scripts/format-files.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
scripts/format-files.sh | xargs -d '\n' -r "$CLANG_FORMAT" -i --style=file
